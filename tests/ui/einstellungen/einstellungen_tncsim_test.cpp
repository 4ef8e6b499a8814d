// The settings window in the whole program against the simulated TNC on a pseudo-terminal: a baud rate
// changed on the device page restarts the device on the same port, and the general page's channel count
// and a second own call reach the channels and the TNC at once.
#include "EinstellungenTestHilfen.h"

#include "devices/GeraetU.h"
#include "devices/GeraeteStatusU.h"
#include "devices/GeraeteU.h"
#include "devices/channel/KanaeleU.h"
#include "devices/hostmode/GeraetHostmodeDialog.h"
#include "foundation/GlobalU.h"
#include "foundation/SynchronizeU.h"
#include "platform/Registry.h"
#include "platform/SerialPort.h"
#include "stations/MyCallsU.h"
#include "support/RunEvents.h"
#include "toolbars/items/TTKItems.h"
#include "toolbars/themes/TTKXToolbar.h"
#include "tools/tncsim/PtySim.h"
#include "tools/tncsim/SimAir.h"
#include "tools/tncsim/TncSimCore.h"
#include "ui/Hauptfenster.h"

#include "TncSimProgramm.h"
#include "ui/editoren/EinstellungenRufzeichenForm.h"
#include "ui/einstellungen/EinstellungenAllgemein.h"
#include "ui/einstellungen/EinstellungenGeraete.h"
#include "ui/einstellungen/EinstellungenU.h"

#include "controls/NumEditU.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <filesystem>
#include <memory>
#include <string>

namespace quarn {
namespace {

const std::filesystem::path kFontFile = QUARN_BINARY_DIR "/bin/quarn.fon";

// Fixture with a fresh simulated program and main window for each test. The lambda puts an echo
// station DB0ECH and a beacon DB0BCN on the simulated air. programm_ is declared before window_,
// so it is built first and destroyed last, which keeps the pseudo-terminal alive while the window
// shuts its device down.
class EinstellungenTncSim : public ::testing::Test {
protected:
    EinstellungenTncSim()
        : programm_(1, [](tncsim::SimAir& air) {
              air.AddStation({"DB0ECH", tncsim::StationBehaviour::Echo, {}, -1, {}});
              air.AddBeacon({"DB0BCN", 10000, "Hallo", "BEACON"});
          }) {
        // Built in the body, after programm_ exists, so the device the window starts finds the
        // simulated TNC already listening.
        window_ = std::make_unique<THauptfenster>(kFontFile);
        window_->show();
        QApplication::setActiveWindow(window_.get());
    }
    ~EinstellungenTncSim() override {
        // The window is destroyed first so that the quit event its end sets can be cleared on the
        // next line; in the other order the event would stay set for the next test.
        window_.reset();
        // The window's end sets the program's quit event; the next test's device must run.
        QuitEvent().Reset();
    }

    // The form is fetched from the main window right after the action, so the test relies on the
    // action opening the settings window at once and without a modal loop.
    TEinstellungenForm& Oeffnen() {
        window_->Action("ActionSettings")->trigger();
        auto* form = qobject_cast<TEinstellungenForm*>(window_->EinstellungenFenster());
        EXPECT_NE(form, nullptr);
        return *form;
    }
    // Takes the first configured device and pumps events until it reports Bereit. On timeout the
    // failure shows the device's status text, and the device is returned either way.
    std::shared_ptr<TGeraet> Bereit() {
        const std::shared_ptr<TGeraet> device = TGeraete::Instance()->Geraete().at(0);
        EXPECT_TRUE(test::RunEventsUntil([&] { return device->GetStatus() == TGeraetStatus::Bereit; }))
            << device->GetStatusText();
        return device;
    }
    // Only command frames count, matched by substring: "DL2QRN" matches any received command whose
    // data contains that call anywhere.
    bool HatBefehl(const std::string& teil) const {
        for (const tncsim::ReceivedFrame& frame : programm_.Core().Received()) {
            if (frame.command && frame.data.find(teil) != std::string::npos) {
                return true;
            }
        }
        return false;
    }

    test::TncSimProgramm programm_;
    std::unique_ptr<THauptfenster> window_;
};

// Changes the baud rate from 38400 to 9600 through the device's hostmode dialog.
TEST_F(EinstellungenTncSim, ABaudRateSetInTheDevicesOwnDialogRestartsItOnTheSamePort) {
    const std::shared_ptr<TGeraet> device = Bereit();
    EXPECT_EQ(device->GetStatusDetail(), "COM5, 38400");
    TEinstellungenForm& form = Oeffnen();
    form.Tabs().setCurrentIndex(1);
    auto& seite = dynamic_cast<TEinstellungenGeraete&>(*form.Seite(1));
    // The handler answers the modal dialog that the properties button opens: it picks 9600 and
    // accepts.
    test::Antworten antworten([](QWidget& modal) {
        auto* dialog = dynamic_cast<TGeraetHostmodeDialog*>(&modal);
        ASSERT_NE(dialog, nullptr);
        dialog->BaudrateBox()->setCurrentText("9600");
        dialog->accept();
    });
    QPushButton* eigenschaften = nullptr;
    // Matched by caption, mnemonic ampersand included; if several buttons match, the last one
    // wins.
    for (QPushButton* button : seite.findChildren<QPushButton*>()) {
        if (button->text() == "&Eigenschaften") {
            eigenschaften = button;
        }
    }
    ASSERT_NE(eigenschaften, nullptr);
    eigenschaften->click();
    EXPECT_EQ(seite.Liste().topLevelItem(0)->text(1), "COM5, 9600") << "the edit shows before OK";
    form.OkButton().click();
    // The restart is asynchronous, so the test waits for both Bereit and the new detail; checking
    // the status alone could pass on the old run.
    ASSERT_TRUE(test::RunEventsUntil([&] {
        return device->GetStatus() == TGeraetStatus::Bereit && device->GetStatusDetail() == "COM5, 9600";
    })) << device->GetStatusText()
        << " / " << device->GetStatusDetail();
    // The registry's serial port table still maps COM5 to the simulated program's pty path, so the
    // restart reopened the same port.
    EXPECT_EQ(RegistryStore::Instance().ReadString(Hive::LocalMachine, kSerialPortTableKey, "COM5"),
              programm_.PtyPfad());
}

TEST_F(EinstellungenTncSim, FewerChannelsAndASecondOwnCallReachTheChannelsAndTheTnc) {
    Bereit();
    // Starts from 8 channels so that the drop to 4 removes a known number of buttons from the
    // channel bar.
    TKanaele::Instance()->SetAnzahl(8);
    const int knoepfeVorher = static_cast<int>(window_->KanalLeiste()->Items()->Count());
    TEinstellungenForm& form = Oeffnen();
    auto& seite = dynamic_cast<TEinstellungenAllgemein&>(*form.Seite(0));
    seite.KanaeleEdit().setText("4");
    test::Antworten antworten([](QWidget& modal) {
        auto* dialog = dynamic_cast<TEinstellungenRufzeichenForm*>(&modal);
        ASSERT_NE(dialog, nullptr);
        dialog->RufzeichenEdit().setText("DL2QRN");
        for (int ssid = 0; ssid < 3; ++ssid) {
            dialog->SsidBox(ssid).setChecked(true);
        }
        dialog->OkButton().click();
    });
    // Opens the modal call dialog, which the handler above fills in and confirms.
    seite.Hinzufuegen();
    form.OkButton().click();

    // Read straight after OK without pumping events: the channel count is applied synchronously,
    // while the TNC's commands are awaited below.
    EXPECT_EQ(TKanaele::Instance()->GetAnzahl(), 4);
    EXPECT_EQ(static_cast<int>(window_->KanalLeiste()->Items()->Count()), knoepfeVorher - 4);
    EXPECT_TRUE(test::RunEventsUntil([this] { return HatBefehl("DL2QRN"); }))
        << "the TNC gets the new calls without a restart";
    // The existing own call plus the new one, which is at index 1.
    ASSERT_EQ(MyCalls()->GetCount(), 2);
    EXPECT_EQ(MyCalls()->GetItem(1)->GetSSIDListe(), "0..2");
}

TEST_F(EinstellungenTncSim, AnEditDroppedWithCancelLeavesEveryViewShowingTheParametersInForce) {
    const std::shared_ptr<TGeraet> device = Bereit();
    // A device status window that is already open must also keep showing 38400 after the dropped
    // edit.
    TGeraeteStatus status(*TGeraete::Instance());
    status.show();
    {
        TEinstellungenForm& form = Oeffnen();
        form.Tabs().setCurrentIndex(1);
        auto& seite = dynamic_cast<TEinstellungenGeraete&>(*form.Seite(1));
        test::Antworten antworten([](QWidget& modal) {
            auto* dialog = dynamic_cast<TGeraetHostmodeDialog*>(&modal);
            ASSERT_NE(dialog, nullptr);
            dialog->BaudrateBox()->setCurrentText("19200");
            dialog->accept();
        });
        // Opens the same dialog as the properties button, by calling the page directly.
        seite.Eigenschaften();
        ASSERT_EQ(seite.Liste().topLevelItem(0)->text(1), "COM5, 19200");
        form.AbbrechenButton().click();
        // Cancel closes the form by deferred deletion, so DeferredDelete events are flushed until
        // the main window's pointer is cleared. The block ends the references to the deleted form
        // and page.
        ASSERT_TRUE(test::RunEventsUntil([this] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return window_->EinstellungenFenster() == nullptr;
        }));
    }
    // Delivers any pending updates before the views are read.
    QApplication::processEvents();
    EXPECT_EQ(device->GetStatusDetail(), "COM5, 38400");
    EXPECT_EQ(status.Liste()->topLevelItem(0)->text(1), "COM5, 38400");
    // A freshly built form must show the device's parameters in force, not the edit that was
    // dropped.
    TEinstellungenForm& form = Oeffnen();
    form.Tabs().setCurrentIndex(1);
    auto& seite = dynamic_cast<TEinstellungenGeraete&>(*form.Seite(1));
    EXPECT_EQ(seite.Liste().topLevelItem(0)->text(1), "COM5, 38400");
    EXPECT_EQ(device->GetStatus(), TGeraetStatus::Bereit) << "the device kept running";
}

} // namespace
} // namespace quarn
