#pragma once

// Channels on a small test window, with settings in a private registry and the GUI hand-off open.
#include "TestKanalFenster.h"
#include "foundation/ConfigU.h"
#include "foundation/SynchronizeU.h"
#include "platform/Registry.h"
#include "support/GuiWorkers.h"
#include "support/RunEvents.h"
#include "support/TempDir.h"

#include <QApplication>
#include <gtest/gtest.h>
#include <memory>

namespace quarn::test {

class KanalFixture : public ::testing::Test {
protected:
    void SetUp() override { InitializeSynchronize(); }
    void TearDown() override { FinalizeSynchronize(); }

    // Runs the GUI loop (workers' calls, painting) until `done` holds or half a minute has passed.
    template <typename Done> static bool PumpUntil(Done done) { return RunEventsUntil(done); }
    // The same for long work: gives up only when `progress` has stood still for ten seconds.
    template <typename Done, typename Progress> static bool PumpUntil(Done done, Progress progress) {
        return RunEventsWhileProgressing(done, progress);
    }

    TempDir dir;
    RegistryStore store{dir / "registry"};
    TConfig config{store};
    ScopedConfig scopedConfig{config};
    TestKanalFenster fenster;
};

} // namespace quarn::test
