#pragma once
class QWidget;

// For the start-up benchmark: with HOVRA_STARTUP_PROBE set, the program prints "painted" and
// quits once the window has painted its first frame with the layout in it (set to "exit": it
// leaves at once, so a profile of the start holds nothing else).
void installStartupProbe(QWidget *window);
