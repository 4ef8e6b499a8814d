// When the status pass sends a link's queued text: from its "L" counts, the "@B" reply and its queue.
#include "devices/hostmode/HostmodeSendePlan.h"

#include <gtest/gtest.h>

#include <optional>

namespace quarn {
namespace {

struct PlanRow {
    const char* name;
    TLinkZaehler zaehler; // pending reports, received frames, unsent, unacknowledged, tries, state
    // queueLeer marks an empty queue: the rows expect neither an @B question nor frames then, even
    // with a reply at hand.
    bool queueLeer;
    // The @B reply if one came; only code 1 with a number above 300 lets frames go, while codes 0
    // and 2, text, an empty string or a negative number give 0 frames.
    std::optional<TBufferAntwort> buffer;
    TSendePlan plan;
};

TEST(HostmodeSendePlan, WhatGoesOutAfterTheLinksCounts) {
    const TBufferAntwort frei{1, "8184"};
    // The window is 14 frames less those unsent and unacknowledged in the TNC: 6+7=13 leaves 1.
    // Without a usable reply the plan asks @B and sends nothing yet; a pending report or 7
    // received frames hold back both.
    const std::vector<PlanRow> rows = {
        {"quiet link: ask @B", {0, 0, 0, 0, 0, 4}, false, std::nullopt, {true, 0}},
        {"quiet link: a full window", {0, 0, 0, 0, 0, 4}, false, frei, {true, 14}},
        {"a link-status report waits", {1, 0, 0, 0, 0, 4}, false, std::nullopt, {false, 0}},
        {"... even with buffers known", {1, 0, 0, 0, 0, 4}, false, frei, {false, 0}},
        {"6 received frames wait", {0, 6, 0, 0, 0, 4}, false, frei, {true, 14}},
        {"7 received frames wait", {0, 7, 0, 0, 0, 4}, false, std::nullopt, {false, 0}},
        {"300 free buffers", {0, 0, 0, 0, 0, 4}, false, TBufferAntwort{1, "300"}, {true, 0}},
        {"301 free buffers", {0, 0, 0, 0, 0, 4}, false, TBufferAntwort{1, "301"}, {true, 14}},
        {"13 in the TNC: one more", {0, 0, 6, 7, 0, 4}, false, frei, {true, 1}},
        {"14 in the TNC: none, no @B", {0, 0, 7, 7, 0, 4}, false, std::nullopt, {false, 0}},
        {"14 in the TNC with a reply at hand", {0, 0, 14, 0, 0, 4}, false, frei, {false, 0}},
        {"@B not a number", {0, 0, 0, 0, 0, 4}, false, TBufferAntwort{1, "viele"}, {true, 0}},
        {"@B empty", {0, 0, 0, 0, 0, 4}, false, TBufferAntwort{1, ""}, {true, 0}},
        {"@B negative", {0, 0, 0, 0, 0, 4}, false, TBufferAntwort{1, "-500"}, {true, 0}},
        {"@B with code 2", {0, 0, 0, 0, 0, 4}, false, TBufferAntwort{2, "8184"}, {true, 0}},
        {"@B with code 0", {0, 0, 0, 0, 0, 4}, false, TBufferAntwort{0, "8184"}, {true, 0}},
        {"empty queue: no @B", {0, 0, 0, 0, 0, 4}, true, std::nullopt, {false, 0}},
        {"empty queue with a reply at hand", {0, 0, 0, 0, 0, 4}, true, frei, {false, 0}},
    };
    for (const PlanRow& row : rows) {
        // Names the failing row, since every row reports through the same two checks.
        SCOPED_TRACE(row.name);
        const TSendePlan plan = SendePlan(row.zaehler, row.queueLeer, row.buffer);
        EXPECT_EQ(plan.bufferFragen, row.plan.bufferFragen);
        EXPECT_EQ(plan.frames, row.plan.frames);
    }
}

// Code 0 lets the visit go on; 1 and 2 stop it; -1 stops it and also resynchronises.
TEST(HostmodeSendePlan, AFailedFrameStopsTheVisitAndANegativeCodeResynchronises) {
    EXPECT_EQ(NachSenden(0), TNachSenden::Weiter);
    EXPECT_EQ(NachSenden(2), TNachSenden::Stopp);
    EXPECT_EQ(NachSenden(1), TNachSenden::Stopp);
    EXPECT_EQ(NachSenden(-1), TNachSenden::ResyncStopp);
}

} // namespace
} // namespace quarn
