// A mailbox on the simulated air: after the connect it sends its prompt with an MD5 login challenge and
// waits for the answer before it lists its messages. The program's side runs the real connection with
// the standard handler and takes the password from the station database.
#include "StackFixture.h"
#include "devices/TncSimHostmode.h"
#include "stations/StationenDatenbankU.h"
#include "support/FileContents.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <atomic>
#include <memory>
#include <string>
#include <thread>

namespace quarn::test {
namespace {

using namespace quarn::tncsim;

// MD5("1234567890" + "secret") in lower-case hex, computed outside the program (md5sum).
constexpr const char* kAntwort = "e9b7ae6c91f6694cfc36d893733b1f7c";

class StackMailboxTest : public StackTest {
protected:
    void SetUp() override {
        StackTest::SetUp();
        TStationenDatenbankOptions options;
        options.folder = dir_.path();
        options.legacyFile = dir_.path() / "none.DAT";
        options.flushDelay = std::chrono::milliseconds(10);
        database_ = std::make_unique<TStationenDatenbank>(false, options);
        database_->CreateEintrag("DB0BOX")->SetPasswort("DL1AAA", TPasswortArt::Benutzer, "secret",
                                                        TPasswortMethode::MD5);
    }
    void TearDown() override {
        if (device_) {
            device_->DeInit();
            device_.reset();
        }
        StackTest::TearDown();
        database_.reset();
    }

    void StartTnc() {
        core_ = std::make_unique<TncSimCore>(StackTnc());
        air_.Attach(*core_);
        device_ = std::make_shared<TncSimHostmode>(*core_);
        device_->calls = {{"DL1AAA", {0}}};
        device_->Init();
        ASSERT_TRUE(PumpUntil([&] {
            return device_->GetStatus() == TGeraetStatus::Bereit && core_->HasCommand("U0") &&
                   core_->CountCommand("G") > 0;
        }));
    }

    TConnectResult Connect(const std::string& to, const std::shared_ptr<StackKanal>& channel) {
        auto port = std::make_shared<TFunkKanal>(device_);
        port->SetNummer(-1);
        std::string path = to;
        std::string myCall = "DL1AAA";
        std::shared_ptr<IVerbindung> connection;
        return device_->Verbinde(port, path, connection, channel, myCall);
    }

    TempDir dir_;
    std::unique_ptr<TStationenDatenbank> database_;
    std::unique_ptr<TncSimCore> core_;
    std::shared_ptr<TncSimHostmode> device_;
};

TEST_F(StackMailboxTest, AnswersTheLoginIsKnownAsMailboxAndMarksItsListLines) {
    StationSpec box;
    box.call = "DB0BOX";
    box.behaviour = StationBehaviour::Script;
    std::string error;
    ASSERT_TRUE(ParseScript("send DB0BOX> [1234567890]\\r\n"
                            "expect " +
                                std::string(kAntwort) +
                                "\\r\n"
                                "send Willkommen in der Mailbox\\r\n"
                                "send 1001 DL1ABC > ALLE     12.03.24  2345 Treffen am Samstag\\r\n"
                                "send Kein Listeneintrag\\r\n"
                                "send 1002 DK2QRS > TNC 13.03.24 123 Suche Handbuch\\r\n"
                                "send 1003 OE3KLM  > WETTER   14.03.24  812 Wetterbericht\\r\n"
                                "send (ALLE) DB0BOX> \\r\n",
                            box.script, error))
        << error;
    air_.AddStation(box);
    StartTnc();

    auto channel = std::make_shared<StackKanal>(1);
    ASSERT_EQ(Connect("DB0BOX", channel), TConnectResult::Connected);
    // The list comes only after the station's expect took the right answer.
    ASSERT_TRUE(PumpUntil([&] { return channel->Received().ends_with("(ALLE) DB0BOX> \r"); }))
        << channel->Received();
    const auto connection = channel->Connection();
    ASSERT_TRUE(connection);
    EXPECT_EQ(connection->GetStationTyp(), TStationType::st_box);
    EXPECT_EQ(channel->Marks().size(), 3U);

    connection->Disconnect();
    EXPECT_TRUE(PumpUntil([&] { return channel->Has("Getrennt 0") && !channel->Connection(); }));
}

// The simulator's login examples, as its help and the README give them: the program answers each from the
// station's password alone, and the mailbox greets only an answer that is right.
struct LoginExample {
    const char* name;
    const char* script;
    TPasswortMethode method;
};

class StackLoginExampleTest : public StackMailboxTest, public ::testing::WithParamInterface<LoginExample> {
protected:
    void StartBox() {
        database_->CreateEintrag("DB0XYZ")->SetPasswort("DL1AAA", TPasswortArt::Benutzer, "Kartoffel73",
                                                        GetParam().method);
        StationSpec box;
        box.call = "DB0XYZ";
        box.behaviour = StationBehaviour::Script;
        std::string error;
        ASSERT_TRUE(
            ParseScript(ReadFile(std::filesystem::path(QUARN_SOURCE_DIR) / "tools" / GetParam().script),
                        box.script, error))
            << error;
        air_.AddStation(box);
        StartTnc();
    }
    // The script's first lines, up to the greeting after the login.
    static std::string Exchange(std::string_view prompt) {
        return "Willkommen in der Mailbox DB0XYZ.\r" + std::string(prompt) + "\rLogin ok. Hallo!\r";
    }
    std::string Prompt() const {
        return GetParam().method == TPasswortMethode::MD5 ? "DB0XYZ> [1234567890]" : "DB0XYZ> 3 1 4 2 5";
    }
};

TEST_P(StackLoginExampleTest, TheSimulatorsLoginExampleIsAnsweredFromTheStationsPassword) {
    ASSERT_NO_FATAL_FAILURE(StartBox());

    auto channel = std::make_shared<StackKanal>(1);
    ASSERT_EQ(Connect("DB0XYZ", channel), TConnectResult::Connected);
    ASSERT_TRUE(PumpUntil([&] {
        return channel->Received().find("Login ok. Hallo!\r") != std::string::npos;
    })) << channel->Received();
    EXPECT_TRUE(channel->Received().starts_with(Exchange(Prompt()))) << channel->Received();
    channel->Connection()->Disconnect();
    EXPECT_TRUE(PumpUntil([&] { return !channel->Connection(); }));
}

// A busy machine may keep the GUI thread from the connect's end while the link comes up and the mailbox
// greets and asks at once: the channel still shows the whole exchange, in order, and the login is
// answered meanwhile.
TEST_P(StackLoginExampleTest, TheWholeExchangeIsShownInOrderWhenTheGuiThreadIsHeldUpDuringTheConnect) {
    ASSERT_NO_FATAL_FAILURE(StartBox());

    // A call handed to the GUI thread holds it from the connect's first wait until the program has
    // answered the prompt (the first information it sends): the greeting and the prompt came meanwhile.
    std::atomic<bool> answered{false};
    PostToGuiThread([&] {
        QElapsedTimer timer;
        timer.start();
        while (core_->CountInformation("") == 0 && timer.elapsed() < 20000) {
            std::this_thread::yield();
        }
        answered = core_->CountInformation("") > 0;
    });

    auto channel = std::make_shared<StackKanal>(1);
    const TConnectResult result = Connect("DB0XYZ", channel);
    DispatchPendingSynchronizeCalls(); // the hold runs here at the latest, while its captures live
    ASSERT_EQ(result, TConnectResult::Connected);
    ASSERT_TRUE(answered) << "the login was not answered while the GUI thread was held";
    ASSERT_TRUE(PumpUntil([&] {
        return channel->Received().find("Login ok. Hallo!\r") != std::string::npos;
    })) << channel->Received();
    EXPECT_TRUE(channel->Received().starts_with(Exchange(Prompt()))) << channel->Received();
    channel->Connection()->Disconnect();
    EXPECT_TRUE(PumpUntil([&] { return !channel->Connection(); }));
}

INSTANTIATE_TEST_SUITE_P(Scripts, StackLoginExampleTest,
                         ::testing::Values(LoginExample{"BayCom", "login_baycom.txt",
                                                        TPasswortMethode::BayCom},
                                           LoginExample{"MD5", "login_md5.txt", TPasswortMethode::MD5}),
                         [](const ::testing::TestParamInfo<LoginExample>& info) { return info.param.name; });

} // namespace
} // namespace quarn::test
