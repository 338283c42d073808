// What the controller does with an answered or failed request, by its toDo code.
#include "DomusController.h"

#include "Log.h"
#include "ThovraConnectorSocket.h"
#include "hovraBase.h"

namespace {

// Gives null when there is no sender or the sender is not a T. Callers try several interfaces in
// turn, and the first match wins.
template<typename T>
T *senderAs(const ThovraRequest *r)
{
    return r->sender ? dynamic_cast<T *>(r->sender.data()) : nullptr;
}

// This set equals the cases of handleDocument. A code added to one must go into the other, or its
// answers fall to the generic receiver branch.
bool isDocumentToDo(int toDo)
{
    switch (toDo) {
    case 6:
    case 7:
    case 9:
    case 10:
    case 15:
    case 17:
    case 24:
    case 30:
        return true;
    default:
        return false;
    }
}

} // namespace

void TDomus::RequestSucces(ThovraRequest *req)
{
    if (!req)
        return;
    // The request stays alive until FreeDelayed releases it; only the pending list lets go.
    if (!isPending(req)) {
        // An answer for a request the controller does not know (already handled).
        return;
    }
    const int code = req->statusCode;
    const bool returned = req->doReturn;
    if (!inConfigMenu && returned) {
        if (code == 202 && req->toDo != 2 && req->toDo != 51 && req->toDo != 52 && !justActive)
            WarningNR(3);
        else if (code == 203)
            WarningNR(4);
        else if (code == 204)
            WarningNR(5);
    }
    if (req->simuPlayback)
        WarningNR(24);

    const QString &text = req->requestResultString;
    switch (req->toDo) {
    case 1: {
        if (!req->doReturn)
            break;
        // The answer is two lines. The id is taken from the first line after character 12, and the
        // value from the second line after character 7. A second line of "value: 21.5" gives
        // "21.5"; shorter lines deliver nothing.
        const int lf = text.indexOf(QLatin1Char('\n'));
        if (lf < 0)
            break;
        const QString first = text.left(lf);
        QString second = text.mid(lf + 1);
        const int lf2 = second.indexOf(QLatin1Char('\n'));
        if (lf2 >= 0)
            second = second.left(lf2);
        if (second.endsWith(QLatin1Char('\r')))
            second.chop(1);
        if (first.size() <= 12 || second.size() <= 7)
            break;
        const QString id = first.mid(12).trimmed();
        const QString value = second.mid(7);
        // The registered page component wins; otherwise the sender is tried as a cell, then a
        // status page, then a value component.
        if (ThovraPageComponent *pc = m_componentSenders.value(req))
            pc->setValue(value, QString(), req->tag);
        else if (auto *cell = senderAs<IhovraValueCell>(req))
            cell->setValue(id, QString(), value, req->tag);
        else if (auto *page = senderAs<IhovraStatusPage>(req))
            page->processStatusString(id, value, req->tag);
        else if (auto *comp = senderAs<IhovraValueComponent>(req))
            comp->setComponentValue(value, QString(), req->tag);
        break;
    }
    case 43:
        // A page component takes the whole text with tag 0 and never reaches the answer receiver.
        if (ThovraPageComponent *pc = m_componentSenders.value(req)) {
            if (returned)
                pc->setValue(text, QString(), 0);
            break;
        }
        if (returned) {
            if (auto *rx = senderAs<IhovraAnswerReceiver>(req))
                rx->answerReceived(req->toDo, true, code, text, req->requestData, req->nid, req->snid);
        }
        break;
    case 2:
        // A loaded configuration clears warnings and senders and sets justActive. The single-shot
        // timer calls onActiveTimer after 2000 ms; replacing m_activeTimer destroys any earlier
        // timer, so that one never fires.
        clearOtherWarnings();
        RemoveAllSenders(nullptr);
        justActive = true;
        m_activeTimer = std::make_unique<QTimer>();
        m_activeTimer->setSingleShot(true);
        connect(m_activeTimer.get(), &QTimer::timeout, this, [this] { onActiveTimer(); });
        m_activeTimer->start(2000);
        if (active)
            m_reconnectTimer.start();
        // The twin's doReturn is cleared, so when it answers later it is not delivered a second
        // time.
        if (req->relatedRequest && isPending(req->relatedRequest))
            req->relatedRequest->doReturn = false;
        // Sent to both endpoints: the first answer counts, its twin's is not returned.
        if (returned || !req->relatedRequest) {
            if (onConfigurationDocument)
                onConfigurationDocument(text);
            else
                parseProfileXML(text);
        }
        break;
    case 3:
        if (req->relatedRequest && isPending(req->relatedRequest))
            req->relatedRequest->doReturn = false;
        if (returned && onProfilesLoaded)
            onProfilesLoaded(text);
        break;
    case 5:
        if (req->doReturn)
            deliverMultiGet(req);
        break;
    case 12:
        // The account check reports its status code even when doReturn is false.
        if (onAccountCheckResult)
            onAccountCheckResult(code, req->tag, QString());
        break;
    case 19:
    case 20:
        if (req->doReturn && onHideLoadingForm)
            onHideLoadingForm();
        break;
    default:
        // Document answers go first to onDocument with the raw text, then to the built-in parsers.
        if (isDocumentToDo(req->toDo)) {
            if (onDocument)
                onDocument(req->toDo, text);
            handleDocument(req->toDo, text);
        } else if (req->doReturn) {
            // Pictures, charts, snapshots, web cells and screens take the answer themselves.
            if (auto *rx = senderAs<IhovraAnswerReceiver>(req))
                rx->answerReceived(req->toDo, true, code, text, req->requestData, req->nid, req->snid);
            // Code 51 also refreshes the layout's images after the receiver has taken the answer.
            if (req->toDo == 51 && layout)
                layout->refreshImages();
        }
        break;
    }
    // Every answer that passed the pending check ends here, including the cases that break early.
    FreeDelayed(req);
}

// Each document is parsed into a local first. Only on success is the stored document replaced and
// the event raised, so a rejected answer keeps the previous records alive.
void TDomus::handleDocument(int toDo, const QString &text)
{
    QString error;
    // It returns void, so `return rejected(...)` logs and leaves in one step.
    const auto rejected = [&](const char *what) {
        Log(QStringLiteral("Domus: ") + QLatin1String(what) + QStringLiteral(" document rejected: ") + error);
    };
    switch (toDo) {
    case 6: {
        ScenesListDocument d;
        if (!parseScenesXML(text, d, &error))
            return rejected("scenes");
        // Move-assigning destroys the previous document's records, so pointers handed out by the
        // earlier event become invalid here.
        XMLparseSceneslist = std::move(d);
        if (onScenesListLoaded)
            onScenesListLoaded(itemPointers(XMLparseSceneslist.scenes), XMLparseSceneslist.canadd);
        break;
    }
    case 7:
    case 24: {
        SceneDetailDocument d;
        if (!parseSceneXML(text, d, &error))
            return rejected("scene");
        XMLparseScene = std::move(d);
        if (XMLparseScene.newscene) {
            if (onSceneAdded)
                onSceneAdded(XMLparseScene.newsceneid, XMLparseScene.newscenename);
        } else if (XMLparseScene.deliversItems() && onSceneItemsLoaded) {
            onSceneItemsLoaded(XMLparseScene.sceneid, itemPointers(XMLparseScene.enabled),
                               itemPointers(XMLparseScene.disabled));
        }
        break;
    }
    case 17: {
        CommandsDocument d;
        if (!parseCommandsXML(text, d, &error))
            return rejected("commands");
        XMLcommandlist = std::move(d);
        if (onCommandsLoaded)
            onCommandsLoaded(XMLcommandlist.top);
        break;
    }
    case 10: {
        PartsDocument d;
        if (!parsePartsXML(text, d, &error))
            return rejected("schedule actions");
        XMLparseParts = std::move(d);
        if (onPartsItemsLoaded)
            onPartsItemsLoaded(itemPointers(XMLparseParts.parts));
        break;
    }
    case 9: {
        SchedulesDocument d;
        if (!parseschedulersXML(text, d, &error))
            return rejected("schedules");
        XMLparseSchedulerlist = std::move(d);
        if (onSchedulersLoaded)
            onSchedulersLoaded(itemPointers(XMLparseSchedulerlist.schedules));
        break;
    }
    case 30: {
        SimulationDocument d;
        if (!parseSimulationXML(text, d, &error))
            return rejected("simulation");
        XMLparseSimu = std::move(d);
        if (onSimuItemsLoaded)
            onSimuItemsLoaded(XMLparseSimu.access, itemPointers(XMLparseSimu.items), XMLparseSimu.readonly,
                              XMLparseSimu.status);
        break;
    }
    case 15: {
        AlertLogDocument d;
        if (!parseAlertLogXML(text, d, &error))
            return rejected("alert log");
        XMLparseAlertLog = std::move(d);
        if (onAlertsLoaded)
            onAlertsLoaded(itemPointers(XMLparseAlertLog.alerts));
        break;
    }
    default:
        break;
    }
}

void TDomus::deliverMultiGet(ThovraRequest *req)
{
    QString id;
    // "id:" lines set the current id, taken from character 4 on, and "value:" lines deliver their
    // text from character 7 on. "id: 17" followed by "value: on" delivers "on" to every returning
    // subrequest with snid "17".
    for (QString line : req->requestResultString.split(QLatin1Char('\n'))) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (line.startsWith(QLatin1String("id:"))) {
            id = line.mid(4);
            continue;
        }
        if (!line.startsWith(QLatin1String("value:")))
            continue;
        const QString value = line.mid(7);
        for (const auto &sub : req->subrequests) {
            if (sub->snid != id || !sub->doReturn)
                continue;
            // A page component registered for the subrequest takes the value and skips the sender
            // checks.
            if (ThovraPageComponent *pc = m_componentSenders.value(sub.get())) {
                pc->setValue(value, QString(), sub->tag);
                continue;
            }
            if (!sub->sender)
                continue;
            if (auto *comp = senderAs<IhovraValueComponent>(sub.get()))
                comp->setComponentValue(value, QString(), sub->tag);
            else if (auto *cell = senderAs<IhovraValueCell>(sub.get()))
                cell->setValue(sub->snid, QString(), value, sub->tag);
            else if (auto *listener = senderAs<TSetValueListener>(sub.get())) {
                if (listener->setValue)
                    listener->setValue(sub->snid, QString(), value, sub->tag);
            } else if (auto *page = senderAs<IhovraStatusPage>(sub.get()))
                page->processStatusString(sub->snid, value, sub->tag);
        }
        // The id is cleared after each value line, so a value line without its own id line only
        // reaches subrequests with an empty snid.
        id.clear();
    }
    // Listeners hear once that every value of the answer was delivered.
    QList<TSetValueListener *> told;
    for (const auto &sub : req->subrequests) {
        auto *listener = senderAs<TSetValueListener>(sub.get());
        if (listener && sub->doReturn && !told.contains(listener)) {
            told << listener;
            if (listener->allSet)
                listener->allSet();
        }
    }
}

void TDomus::RequestFailed(ThovraRequest *req)
{
    if (!req || !isPending(req))
        return;
    const bool returned = req->doReturn;
    // These codes have their sender told of the failure, with an empty answer and the status code.
    if (returned && (req->toDo == 42 || req->toDo == 43 || (req->toDo >= 38 && req->toDo <= 40) || req->toDo == 51 ||
                     req->toDo == 52 || req->toDo == 55 || req->toDo == 18)) {
        if (auto *rx = senderAs<IhovraAnswerReceiver>(req))
            rx->answerReceived(req->toDo, false, req->statusCode, QString(), QByteArray(), req->nid, req->snid);
    }
    // The loading form is hidden only when no twin is still pending that could still answer.
    if (req->toDo == 3 && !(req->relatedRequest && isPending(req->relatedRequest)) && onHideLoadingForm)
        onHideLoadingForm();

    // Codes 51, 52 and 14 skip the twin handling, warnings and failure events.
    if (req->toDo != 51 && req->toDo != 52 && req->toDo != 14) {
        ThovraRequest *twin = req->relatedRequest;
        // While the twin is pending, this failure stays silent and the twin reports the outcome.
        // An HTTP status seen here is handed on to the twin.
        if (twin && isPending(twin) && returned) {
            // The twin decides: an HTTP status of this one wins over its connection failure.
            if (req->ErrorNr == ConError::Status)
                twin->relatedStatusCode = req->statusCode;
            // The link is cut on both sides so the twin no longer points at a request that is
            // being released.
            ThovraRequest::linkTwins(req, nullptr);
            twin->relatedRequest = nullptr;
            FreeDelayed(req);
            return;
        }
        int error = req->ErrorNr;
        int status = req->statusCode;
        // A status recorded by the twin outranks this connection error. If the twin got 401 and
        // this one failed to connect, warning 1 is shown instead of 2.
        if (error != ConError::Status && req->relatedStatusCode != 0) {
            error = ConError::Status;
            status = req->relatedStatusCode;
        }
        // Failed configuration and profile loads, codes 2 and 3, pass true to WarningNR for
        // warnings 1, 2, 6 and 7.
        const bool forced = req->toDo == 2 || req->toDo == 3;
        // Failed account checks (12) show no warning; the result callback reports the status
        // instead.
        if (returned && req->toDo != 12) {
            if (error == ConError::Status) {
                if (status == 401)
                    WarningNR(1, forced);
                else if (status == 404 && req->toDo != 55)
                    WarningNR(6, forced);
                else if (status == 406 || status == 407)
                    WarningNR(7, forced);
                else if (status == 408)
                    WarningNR(10);
                else if (status == 429)
                    WarningNR(22);
            } else {
                WarningNR(2, forced);
            }
        }
        if (req->toDo == 2 && onLoadProfileFailed)
            onLoadProfileFailed();
        if (req->toDo == 12 && onAccountCheckResult)
            onAccountCheckResult(status, req->tag, QString());
        if (req->toDo == 19) {
            if (returned && onHideLoadingForm)
                onHideLoadingForm();
            WarningNR(8, true);
        }
        if (req->toDo == 20) {
            if (onHideLoadingForm)
                onHideLoadingForm();
            WarningNR(9, true);
        }
    }
    // Every failure that passed the pending check is released here, except the one handed over to
    // its twin above.
    FreeDelayed(req);
}
