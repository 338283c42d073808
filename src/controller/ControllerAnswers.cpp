// What the controller does with an answered or failed request, by its toDo code.
#include "Controller.h"

#include "ConnectorSocket.h"
#include "Dialogs.h"
#include "Helpers.h"
#include "Log.h"

#include <QPointer>

namespace {

template<typename T>
T *senderAs(const DeviceRequest *r)
{
    return r->sender ? dynamic_cast<T *>(r->sender.data()) : nullptr;
}

// Saving a scene, adding, deleting and renaming one, saving a schedule, saving the simulation
// set and changing the simulation's status.
bool isScreenEditToDo(int toDo)
{
    switch (toDo) {
    case 8:
    case 11:
    case 24:
    case 25:
    case 26:
    case 56:
    case 57:
        return true;
    default:
        return false;
    }
}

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

// Failures of the way a request went, not of the device: it went down with a channel that was
// closed or replaced (a reconnect, an account switch) or was turned away while the connection
// race runs. They raise no warning of their own.
bool lostInTransit(int error)
{
    return error == ConError::Send || error == ConError::Unexpected || error == ConError::NoRequest;
}
} // namespace

void Controller::requestSucceeded(DeviceRequest *req)
{
    if (!req)
        return;
    // The request stays alive until freeDelayed releases it; only the pending list lets go.
    if (!isPending(req)) {
        // An answer for a request the controller does not know (already handled).
        return;
    }
    const int code = req->statusCode;
    const bool returned = req->doReturn;
    if (!inConfigMenu && returned) {
        if (code == 202 && req->toDo != 2 && req->toDo != 51 && req->toDo != 52 && !justActive)
            warningNr(3);
        else if (code == 203)
            warningNr(4);
        else if (code == 204)
            warningNr(5);
    }
    if (req->simuPlayback)
        warningNr(24);

    const QString &text = req->requestResultString;
    switch (req->toDo) {
    case 1: {
        if (!req->doReturn)
            break;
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
        if (PageComponent *pc = m_componentSenders.value(req))
            pc->setValue(value, QString(), req->tag);
        else if (auto *cell = senderAs<IValueCell>(req))
            cell->setValue(id, QString(), value, req->tag);
        else if (auto *listener = senderAs<SetValueListener>(req)) {
            // A value asked alone (outside a combined request, as a demonstration answers).
            if (listener->setValue)
                listener->setValue(id, QString(), value, req->tag);
        } else if (auto *page = senderAs<IStatusPage>(req))
            page->processStatusString(id, value, req->tag);
        else if (auto *comp = senderAs<IValueComponent>(req))
            comp->setComponentValue(value, QString(), req->tag);
        break;
    }
    case 43:
        if (PageComponent *pc = m_componentSenders.value(req)) {
            if (returned)
                pc->setValue(text, QString(), 0);
            break;
        }
        if (returned) {
            if (auto *rx = senderAs<IAnswerReceiver>(req))
                rx->answerReceived(req->toDo, true, code, text, req->requestData, req->nid, req->snid);
        }
        break;
    case 2:
        clearOtherWarnings();
        justActive = true;
        m_activeTimer = std::make_unique<QTimer>();
        m_activeTimer->setSingleShot(true);
        connect(m_activeTimer.get(), &QTimer::timeout, this, [this] { onActiveTimer(); });
        m_activeTimer->start(2000);
        if (active)
            m_reconnectTimer.start();
        if (req->relatedRequest && isPending(req->relatedRequest))
            req->relatedRequest->doReturn = false;
        // Sent to both endpoints: the first answer counts, its twin's is not returned.
        // A configuration asked for before a demonstration started does not replace its pages.
        if ((returned || !req->relatedRequest) && demo == 0) {
            // The pages of the old configuration stop hearing answers. Only the answer that is
            // taken does this: the twin that comes after the new pages asked for their values
            // must leave their requests alone. A question open on the old pages is dropped
            // with them (its continuation is owned by what asked).
            removeAllSenders(nullptr);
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
        if (onAccountCheckResult)
            onAccountCheckResult(code, req->tag, QString());
        break;
    case 19:
    case 20:
        if (req->doReturn && onHideLoadingForm)
            onHideLoadingForm();
        break;
    default:
        if (isDocumentToDo(req->toDo)) {
            if (onDocument)
                onDocument(req->toDo, text);
            handleDocument(req->toDo, text);
        } else if (req->doReturn) {
            // Pictures, charts, snapshots, web cells and screens take the answer themselves.
            if (auto *rx = senderAs<IAnswerReceiver>(req))
                rx->answerReceived(req->toDo, true, code, text, req->requestData, req->nid, req->snid);
            else if (req->toDo == 52 && !req->sender && onSnapShotLoad)
                onSnapShotLoad(req->nid, req->requestData, QByteArray());
            if (req->toDo == 51 && layout)
                layout->refreshImages();
        }
        break;
    }
    freeDelayed(req);
}

void Controller::handleDocument(int toDo, const QString &text)
{
    QString error;
    const auto rejected = [&](const char *what) {
        writeLog(QStringLiteral("Domus: ") + QLatin1String(what) + QStringLiteral(" document rejected: ") + error);
    };
    switch (toDo) {
    case 6: {
        auto d = std::make_shared<ScenesListDocument>();
        if (!parseScenesXML(text, *d, &error))
            return rejected("scenes");
        xmlParseSceneslist = d;
        if (onScenesListLoaded)
            onScenesListLoaded(d);
        break;
    }
    case 7:
    case 24: {
        auto d = std::make_shared<SceneDetailDocument>();
        if (!parseSceneXML(text, *d, &error))
            return rejected("scene");
        xmlParseScene = d;
        if (d->newScene) {
            if (onSceneAdded)
                onSceneAdded(d->newSceneId, d->newSceneName);
        } else if (d->deliversItems() && onSceneItemsLoaded) {
            onSceneItemsLoaded(d);
        }
        break;
    }
    case 17: {
        auto d = std::make_shared<CommandsDocument>();
        if (!parseCommandsXML(text, *d, &error))
            return rejected("commands");
        xmlCommandlist = d;
        if (onCommandsLoaded)
            onCommandsLoaded(d);
        break;
    }
    case 10: {
        auto d = std::make_shared<PartsDocument>();
        if (!parsePartsXML(text, *d, &error))
            return rejected("schedule actions");
        xmlParseParts = d;
        if (onPartsItemsLoaded)
            onPartsItemsLoaded(d);
        break;
    }
    case 9: {
        auto d = std::make_shared<SchedulesDocument>();
        if (!parseschedulersXML(text, *d, &error))
            return rejected("schedules");
        xmlParseSchedulerlist = d;
        if (onSchedulersLoaded)
            onSchedulersLoaded(d);
        break;
    }
    case 30: {
        auto d = std::make_shared<SimulationDocument>();
        if (!parseSimulationXML(text, *d, &error))
            return rejected("simulation");
        xmlParseSimu = d;
        if (onSimuItemsLoaded)
            onSimuItemsLoaded(d);
        break;
    }
    case 15: {
        auto d = std::make_shared<AlertLogDocument>();
        if (!parseAlertLogXML(text, *d, &error))
            return rejected("alert log");
        xmlParseAlertLog = d;
        if (onAlertsLoaded)
            onAlertsLoaded(d);
        break;
    }
    default:
        break;
    }
}

void Controller::deliverMultiGet(DeviceRequest *req)
{
    QString id;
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
        for (const auto &sub : req->subRequests) {
            if (sub->snid != id || !sub->doReturn)
                continue;
            if (PageComponent *pc = m_componentSenders.value(sub.get())) {
                pc->setValue(value, QString(), sub->tag);
                continue;
            }
            if (!sub->sender)
                continue;
            if (auto *comp = senderAs<IValueComponent>(sub.get()))
                comp->setComponentValue(value, QString(), sub->tag);
            else if (auto *cell = senderAs<IValueCell>(sub.get()))
                cell->setValue(sub->snid, QString(), value, sub->tag);
            else if (auto *listener = senderAs<SetValueListener>(sub.get())) {
                if (listener->setValue)
                    listener->setValue(sub->snid, QString(), value, sub->tag);
            } else if (auto *page = senderAs<IStatusPage>(sub.get()))
                page->processStatusString(sub->snid, value, sub->tag);
        }
        id.clear();
    }
    // Listeners hear once that every value of the answer was delivered.
    QList<SetValueListener *> told;
    for (const auto &sub : req->subRequests) {
        auto *listener = senderAs<SetValueListener>(sub.get());
        if (listener && sub->doReturn && !told.contains(listener)) {
            told << listener;
            if (listener->allSet)
                listener->allSet();
        }
    }
}

void Controller::requestFailed(DeviceRequest *req)
{
    if (!req || !isPending(req))
        return;
    const bool returned = req->doReturn;
    // The management screens hear the failure of what they saved, deleted or renamed and tell
    // the user themselves (a device answers 408 for a scene that cannot be deleted).
    const bool screenEdit = isScreenEditToDo(req->toDo);
    // The firmware screen tells the user itself what a failed version, update or status
    // request means (a device that restarts after an update stops answering).
    const bool firmware = req->toDo >= 38 && req->toDo <= 40;
    bool toldSender = false;
    if (returned && (req->toDo == 15 || req->toDo == 42 || req->toDo == 43 || (req->toDo >= 38 && req->toDo <= 40) || req->toDo == 51 ||
                     req->toDo == 52 || req->toDo == 55 || req->toDo == 18 || screenEdit)) {
        if (auto *rx = senderAs<IAnswerReceiver>(req)) {
            // The twin to the other endpoint may still answer: only the last failure counts.
            const bool twinPending = req->relatedRequest && isPending(req->relatedRequest);
            if (!screenEdit || !twinPending) {
                rx->answerReceived(req->toDo, false, req->statusCode, QString(), QByteArray(), req->nid, req->snid);
                toldSender = screenEdit || firmware;
            }
        } else if (req->toDo == 52 && !req->sender && onSnapShotLoad) {
            onSnapShotLoad(req->nid, QByteArray(), QByteArray());
        }
    }
    if (req->toDo == 3 && !(req->relatedRequest && isPending(req->relatedRequest)) && onHideLoadingForm)
        onHideLoadingForm();

    if (req->toDo != 51 && req->toDo != 52 && req->toDo != 14) {
        DeviceRequest *twin = req->relatedRequest;
        if (twin && isPending(twin) && returned) {
            // The twin decides: an HTTP status of this one wins over its connection failure.
            if (req->errorNr == ConError::Status)
                twin->relatedStatusCode = req->statusCode;
            DeviceRequest::linkTwins(req, nullptr);
            twin->relatedRequest = nullptr;
            freeDelayed(req);
            return;
        }
        int error = req->errorNr;
        int status = req->statusCode;
        if (error != ConError::Status && req->relatedStatusCode != 0) {
            error = ConError::Status;
            status = req->relatedStatusCode;
        }
        const bool forced = req->toDo == 2 || req->toDo == 3;
        if (toldSender) {
            log(QStringLiteral("Request refused: ") + req->postCommand + QLatin1Char(' ') + QString::number(status));
        } else if (returned && error != ConError::Status && deviceRestartExpected()) {
            log(QStringLiteral("Request failed while the device restarts: ") + req->postCommand);
        } else if (returned && req->toDo != 12 && lostInTransit(error)) {
            // The connection reports for itself whether the device can be reached; the
            // refresh asks for values again once it is back.
            log(QStringLiteral("Request lost with its connection: ") + req->postCommand + QLatin1Char(' ') +
                QString::number(error));
        } else if (returned && req->toDo != 12) {
            if (error == ConError::Status) {
                if (status == 401)
                    warningNr(1, forced);
                else if (status == 404 && req->toDo != 55)
                    warningNr(6, forced);
                else if (status == 406 || status == 407)
                    warningNr(7, forced);
                else if (status == 408)
                    warningNr(10);
                else if (status == 429)
                    warningNr(22);
            } else {
                warningNr(2, forced);
            }
        }
        if (req->toDo == 2 && onLoadProfileFailed)
            onLoadProfileFailed();
        if (req->toDo == 12 && onAccountCheckResult)
            onAccountCheckResult(status, req->tag, QString());
        if (req->toDo == 19) {
            if (returned && onHideLoadingForm)
                onHideLoadingForm();
            warningNr(8, true);
        }
        if (req->toDo == 20) {
            if (onHideLoadingForm)
                onHideLoadingForm();
            warningNr(9, true);
        }
    }
    freeDelayed(req);
}
