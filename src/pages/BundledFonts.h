#pragma once
// The fonts that come with the program, so text measures the same on every machine.
//
// The design names "SF Pro Display" and "Arial"; the program ships Inter Display and Liberation
// Sans (metric-compatible with Arial) in their place and registers them as substitutes, so a
// QFont asking for either design name draws with the bundled face.

#include <QString>
#include <QStringList>

// Registers the bundled font files once; returns the families they provide. Later calls return
// the same list without loading again. Needs a QGuiApplication.
QStringList loadBundledFonts();

// Makes only the faces one design draws with available (design one: Inter Display; classic:
// Liberation Sans), each family once: registering fonts is a large part of start-up, so a
// family the system already has is used as it is.
void loadBundledFontsFor(int designType);

// The bundled family that stands in for a family the design names; other names unchanged.
QString bundledFamily(const QString &requested);

// The family a font the design names is made with: the design's own where the system has
// it, else the stand-in. Needs a QGuiApplication.
QString drawingFamily(const QString &requested);
