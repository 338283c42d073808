#pragma once
// Writers of the documents the client sends back to the device: a scene's items
// ("/iphone/sscene"), the preview lines ("/iphone/previewscenario"), one schedule or its
// deletion ("/iphone/sschedule") and the simulation set ("/iphone/ssimulation"). Lines end
// with a single line feed; numbers are decimal text, decimals use "." whatever the system.
//
// Every text that comes from the user or the device (names, colours, command texts and
// values) is XML-escaped, so it cannot close an element or start one; its line breaks are
// written as character references, so it cannot add a line to the document either. Texts
// that go into a line-oriented request body are made single-line with singleLineValue().

#include "Records.h"

#include <QList>
#include <QString>

// Escapes &, <, >, " and ' and writes CR and LF as character references; characters that
// XML 1.0 does not allow at all (other control characters, unpaired surrogates, U+FFFE and
// U+FFFF) are dropped, so the result is always well-formed element text.
QString xmlEscapeText(const QString &text);

// The text as one body line: every run of CR and LF becomes a single blank. For values
// placed into a CR LF line of a request, such as a scene's new name ("name=" line).
QString singleLineValue(const QString &text);

// Decimal text: general format, up to 15 significant digits, "." as separator (21.5; a
// whole number without a point). Values that are not finite are written as 0.
QString decimalText(double v);

// The value text of a command item appended to its command: "," and ival (rtype 2), fval
// (3) or sval (4, 5); nothing for other types.
QString commandText(const SceneListItem &item);

// The scene document: the scene's enabled items, commands first, then components, each
// group in list order. A command whose choice is not made yet is written as its bare id.
QString buildSceneDocument(int sceneId, const QList<SceneListItem *> &enabled);

// Preview lines, one per item that has something to preview, each ended by a line feed;
// texts are made single-line so an item gives exactly one line. The request adds "END".
QString buildScenePreview(const QList<SceneListItem *> &items);

// One schedule as saved; with stype 1 or 2 also its actions and times. Script operations
// (-6, -7, -8) are written as -5 with the operation in rvalue (1, 2, 3); a schedule or action
// marked "Change action" (-3: its command is no longer listed) as the device command it was
// (-10) with its command text unchanged. Other values are written as the record holds them:
// the scheduler prepares them before saving.
QString buildScheduleDocument(const SchedulerListItem &s);

// The deletion of schedule nr.
QString buildScheduleDeletion(int nr);

// The simulation set: the ids of the items, in list order.
QString buildSimulationDocument(const QList<SceneListItem *> &items);
