// The automation server under many clients with a low open-file limit: whatever all clients together hold,
// the program keeps descriptors and threads for its links, a station connecting in meanwhile gets its link,
// and every client, a fresh one too, is answered at once.
#include "AutomationBusFixture.h"
#include "connections/automation/AutomationLimits.h"

#include <QDir>
#include <gtest/gtest.h>

#include <sys/resource.h>

namespace quarn::test {
namespace {

const QString kLimits = QStringLiteral("org.freedesktop.DBus.Error.LimitsExceeded: ");
constexpr rlim_t kOpenFiles = 1024;

int OpenDescriptors() {
    return static_cast<int>(
        QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).size());
}

// The server starts under the low limit; the bus, started before, keeps its own.
class AutomationDescriptorsTest : public AutomationBusFixture {
protected:
    void SetUp() override {
        ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved_), 0);
        rlimit low = saved_;
        low.rlim_cur = std::min(kOpenFiles, saved_.rlim_cur);
        ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
        AutomationBusFixture::SetUp();
    }
    void TearDown() override {
        AutomationBusFixture::TearDown();
        ::setrlimit(RLIMIT_NOFILE, &saved_);
    }

private:
    rlimit saved_{};
};

TEST_F(AutomationDescriptorsTest, ManyClientsAtTheirLimitsLeaveDescriptorsForLinksAndAreAnsweredAtOnce) {
    const auto link = OpenLink("DB0ABC");
    const int total = AutomationApplicationsTotal(kOpenFiles);
    // 24 clients with 64 Applications each once took every descriptor of the program.
    constexpr int kClients = 24;
    std::vector<std::unique_ptr<BusClient>> clients;
    std::vector<QDBusPendingCall> creates;
    for (int c = 0; c < kClients; ++c) {
        clients.push_back(std::make_unique<BusClient>(bus.address(), QStringLiteral("flood%1").arg(c)));
        for (int a = 0; a < kMaxApplicationsPerClient; ++a) {
            creates.push_back(clients.back()->Start(QStringLiteral("/org/quarn/Quarn"),
                                                    "org.quarn.Quarn.Factory", "CreateApplication"));
        }
    }
    int made = 0;
    QString anApplication;
    BusClient* itsClient = nullptr;
    for (std::size_t i = 0; i < creates.size(); ++i) {
        const QDBusMessage reply = BusClient::Finish(creates[i]);
        if (!BusClient::Path(reply).isEmpty()) {
            ++made;
            anApplication = BusClient::Path(reply);
            itsClient = clients[i / kMaxApplicationsPerClient].get();
            continue;
        }
        EXPECT_EQ(BusClient::Error(reply),
                  kLimits +
                      QStringLiteral("Too many Application objects of all clients (at most %1)").arg(total));
    }
    EXPECT_EQ(made, total);
    EXPECT_LT(OpenDescriptors(), static_cast<int>(kOpenFiles) / 2) << "most descriptors stay for the links";

    // A station connecting in now gets its link, with its descriptors and its thread.
    const auto incoming = Make();
    incoming->Set_Path("DL2BBB");
    incoming->Start();
    EXPECT_EQ(incoming->GetState(), 3);
    incoming->EmpfangeText("hallo\r");
    EXPECT_FALSE(incoming->IsReleased());

    // A fresh client is answered at once, and the clients that hold Applications are served.
    BusClient fresh(bus.address(), "fresh");
    EXPECT_TRUE(BusClient::Error(fresh.Call(QStringLiteral("/org/quarn/Quarn"), "org.quarn.Quarn.Factory",
                                            "CreateApplication"))
                    .startsWith(kLimits));
    ASSERT_NE(itsClient, nullptr);
    EXPECT_FALSE(BusClient::Path(itsClient->Call(anApplication, kAppInterface, "FindConnection",
                                                 {QStringLiteral("DB0ABC")}))
                     .isEmpty());

    // Once the clients have left, a fresh client gets its Application.
    clients.clear();
    ASSERT_TRUE(PumpFor([&] { return server->ApplicationCount() == 0; }));
    EXPECT_FALSE(fresh.CreateApplication().isEmpty());
    incoming->Release();
}

} // namespace
} // namespace quarn::test
