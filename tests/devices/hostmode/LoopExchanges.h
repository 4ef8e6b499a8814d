#pragma once

// The exchanges a host-mode loop made with the simulated TNC, a device that lets a test act while a
// chosen exchange is on its way, and the check that every information frame went out behind a fresh
// "L" and "@B" on its channel.

#include "HostmodeLoopFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace quarn::test {

// The index of the first frame after `from` that matches, -1 when none does.
inline int FirstFrame(const tncsim::TncSimCore& core, std::size_t from,
                      const std::function<bool(const tncsim::ReceivedFrame&)>& match) {
    const std::vector<tncsim::ReceivedFrame> frames = core.Received();
    for (std::size_t i = from; i < frames.size(); ++i) {
        if (match(frames[i])) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

inline std::string ExchangeText(const tncsim::ReceivedFrame& frame) {
    return std::to_string(frame.channel) + (frame.command ? " " : " info ") + frame.data;
}

// The exchanges from frame `from` on, at most `count`: "channel command" or "channel info data".
inline std::vector<std::string> Exchanges(const tncsim::TncSimCore& core, std::size_t from,
                                          std::size_t count = SIZE_MAX) {
    const std::vector<tncsim::ReceivedFrame> frames = core.Received();
    std::vector<std::string> exchanges;
    for (std::size_t i = from; i < frames.size() && exchanges.size() < count; ++i) {
        exchanges.push_back(ExchangeText(frames[i]));
    }
    return exchanges;
}

// The information frames on link channels from frame `from` on (the text was queued then) that did not
// go out right behind an "L" and an "@B" on their channel, with only frames of the same batch between:
// each as "frame <index>: <exchanges before it>". Empty when every frame went out so.
inline std::vector<std::string> FramesWithoutFreshCounts(const tncsim::TncSimCore& core, std::size_t from) {
    const std::vector<tncsim::ReceivedFrame> frames = core.Received();
    std::vector<std::string> faults;
    for (std::size_t i = from; i < frames.size(); ++i) {
        const tncsim::ReceivedFrame& frame = frames[i];
        if (frame.command || frame.channel == 0) {
            continue;
        }
        std::size_t j = i;
        while (j > from && !frames[j - 1].command && frames[j - 1].channel == frame.channel) {
            --j; // the batch's frames before this one
        }
        const auto is = [&](std::size_t at, std::string_view data) {
            return at >= from && at < frames.size() && frames[at].command &&
                   frames[at].channel == frame.channel && frames[at].data == data;
        };
        if (!(j >= from + 2 && is(j - 1, "@B") && is(j - 2, "L"))) {
            std::string before;
            for (std::size_t k = j >= from + 3 ? j - 3 : from; k < i; ++k) {
                before += ExchangeText(frames[k]) + " | ";
            }
            faults.push_back("frame " + std::to_string(i) + ": " + before);
        }
    }
    return faults;
}

// A device that lets the test act while a chosen exchange is on its way to the TNC: a line typed then,
// or a peer that answers a frame at once, as a station on the same TNC does.
class TypingDevice final : public LoopDevice {
public:
    using LoopDevice::LoopDevice;
    // Called with each frame's channel, kind and data just before its data goes out.
    std::function<void(int channel, bool command, std::string_view data)> onFrame;
    bool CommWrite(const char* data, std::size_t count, std::size_t& written) override {
        if (header_.empty() && count == 3) {
            header_.assign(data, count);
        } else if (!header_.empty()) {
            if (onFrame) {
                onFrame(static_cast<std::uint8_t>(header_[0]), header_[1] == 1,
                        std::string_view(data, count));
            }
            header_.clear();
        }
        return LoopDevice::CommWrite(data, count, written);
    }

private:
    std::string header_;
};

// Runs `body` on the thread of a typing device whose TNC has a link up on channel 1, once the device
// has started and made its first cycle; the device's channels are freed afterwards.
inline void MitEinerVerbindung(
    tncsim::TncSimCore& core,
    const std::function<void(TypingDevice&, const std::shared_ptr<FakeVerbindung>&)>& body) {
    ASSERT_TRUE(core.IncomingConnect(1, "DL2BBB"));
    const auto device = std::make_shared<TypingDevice>(core);
    device->calls = kLoopCalls;
    device->RunOnThread([&](TncSimHostmode& sim) {
        auto& d = static_cast<TypingDevice&>(sim);
        ASSERT_TRUE(d.Hochfahren());
        d.Zyklus();
        const auto link = std::dynamic_pointer_cast<FakeVerbindung>(d.GetKanalVerbindung(1));
        ASSERT_NE(link, nullptr);
        body(d, link);
    });
    for (int c = 0; c < TGeraetHostmode::kKanaele; ++c) {
        device->KanalFreigeben(c);
    }
}

} // namespace quarn::test
