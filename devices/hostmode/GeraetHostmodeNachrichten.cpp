// The thread messages of the host-mode device thread, handled between two polls or two status visits
// of the loop, never within a visit: disconnects, the INIT list, own calls, UI frames, the Pactor
// commands; connects are in GeraetHostmodeVerbinde.cpp.
#include "devices/channel/KanaeleU.h"
#include "devices/hostmode/GeraetHostmodeText.h"
#include "devices/hostmode/GeraetHostmodeU.h"
#include "devices/hostmode/HostmodeLauf.h"
#include "foundation/DebOutU.h"
#include "foundation/GlobalU.h"
#include "platform/ThreadMessageQueue.h"

namespace quarn {

namespace {

constexpr std::string_view kNotSentInit = "CDIMQY";

} // namespace

void TGeraetHostmode::NachrichtenBehandeln() {
    // The stop check costs system calls: it is made only when a message waits (here between every two
    // exchanges).
    for (int i = 0; i < kNachrichtenJeBlick && Messages().HasMessage() && !IsTerminated(); ++i) {
        const std::optional<ThreadMessage> message = Messages().Peek(true);
        if (!message) {
            break;
        }
        NachrichtBehandeln(*message);
    }
}

void TGeraetHostmode::NachrichtBehandeln(const ThreadMessage& message) {
    switch (message.message) {
    case msg_trennen:
        TrennenNachricht(static_cast<int>(message.wParam));
        break;
    case msg_init:
        InitSenden();
        break;
    case msg_verbinden:
        VerbindenBehandeln(message);
        break;
    case msg_uiframe:
        UIFrameSenden(message);
        break;
    case msg_pactorbreakin:
        PactorBefehl(message, "%I", "Pactor BreakIn");
        break;
    case msg_pactorchangeover:
        PactorBefehl(message, "%O", "Pactor ChangeOver");
        break;
    case msg_eigenerufzeichen:
        DebOutObj(KlassenName(), "Run", "msg_eigenerufzeichen empfangen");
        EigeneRufzeichenSetzen(true);
        break;
    default:
        DebOutObjFmt(KlassenName().c_str(), "Run", "unbekannte Message $%x empfangen.", message.message);
        break;
    }
}

void TGeraetHostmode::InitSenden() {
    int code = 0;
    std::string reply;
    if (!Sende(0, true, code, reply, "U0")) {
        return;
    }
    std::string report;
    const std::unique_ptr<TGeraetHostmodeParameter> parameter = ParameterKopie();
    for (const std::string& raw : parameter->initListe) {
        const std::string line = TrimText(raw);
        report += "  " + line + ": ";
        // Commands that would change channels, calls or the monitor behind the device's back.
        const bool ignored =
            !line.empty() && kNotSentInit.find(UpperText(line.substr(0, 1))[0]) != std::string_view::npos;
        if (ignored) {
            report += "ignoriert";
        } else if (!line.empty()) {
            if (!Sende(0, true, code, reply, std::string_view(line).substr(0, 256))) {
                return;
            }
            report += reply.empty() ? std::string("ok") : "\"" + reply + "\"";
        }
        report += '\r';
    }
    if (Lauf().monitorFlags & kMonitorNotices) {
        MonitorMeldung("[TNC " + GetStatusDetail() + ": Init]", report);
    }
}

void TGeraetHostmode::MonitorMeldung(std::string_view header, std::string_view text) {
    DebOutObj(KlassenName(), "MonitorMeldung", std::string(header) + " " + std::string(text));
    if (TKanaele* channels = TKanaele::Instance()) {
        channels->MonitorMeldung(header, text);
    }
}

} // namespace quarn
