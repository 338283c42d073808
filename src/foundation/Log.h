#pragma once
#include <QString>
#include <functional>

// The client's log "log.txt" in the data folder. Log may be called from any thread: lines are
// written in call order under one lock, so a worker never waits for a busy user interface and
// no line is dropped. The file is rotated at 10 MiB, keeping one previous copy ("log.1.txt").
// Tokens, passwords and keys are masked before a line is written.

void writeLog(const QString &text);
// Opens the log writer (UTF-8, appending). Returns false when the file cannot be opened.
bool openLogFile(const QString &path);
void closeLogFile();
bool logFileOpen();

// Size at which the log is rotated (tests lower it).
void setLogRotateSize(qint64 bytes);

// A view of the log (the shell's log view) receives every line on the main thread.
void setLogListener(std::function<void(const QString &line)> listener);

// Masks credentials and tokens in a text: "AppToken: x", "password=x", "sk=x", ...
QString redactSecrets(const QString &text);
