/*
 * Tests TAudioPlayer against three kinds of sink: an ALSA "file" device writing raw samples into a
 * temporary folder, a silent sink, and a device name that does not exist. The fixture reads the
 * raw file back as 16-bit samples, so tests can compare exact samples, count silent ones and
 * measure a tone's frequency. Stop events are passed as a list and end playback when any of them
 * is set. The missing-device case runs under a ManualClock to show that playing still takes the
 * sound's time.
 */
#include "platform/AudioPlayer.h"
#include "platform/AudioSink.h"
#include "platform/audio_test_support.h"
#include "support/Elapsed.h"
#include "support/ManualClock.h"
#include "support/TempDir.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <thread>

namespace quarn {
namespace {

using test::msSince;
using test::TempDir;

// ALSA's "file" device writes the raw samples it is given to a file, so the tests hear what a speaker
// would.
class AudioFileDeviceTest : public ::testing::Test {
protected:
    // The path is quoted and the output is raw, so the file holds bare samples with no header.
    std::string Device() const { return "file:'" + raw.string() + "',raw"; }
    std::vector<std::int16_t> Played() const {
        std::ifstream in(raw, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), {});
        // An odd trailing byte is dropped by the halving.
        std::vector<std::int16_t> samples(bytes.size() / 2);
        if (!samples.empty()) {
            std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
        }
        return samples;
    }

    TempDir dir;
    std::filesystem::path raw = dir / "out.raw";
    // Manual reset: once set, the event stays set.
    Event stop{EventReset::Manual};
};

TEST_F(AudioFileDeviceTest, WaveFileReachesTheDeviceUnchanged) {
    std::vector<std::int16_t> samples;
    // A ramp from -10000 up to 10993 fits in int16 and makes any changed or dropped sample show.
    for (int i = 0; i < 3000; ++i) {
        samples.push_back(std::int16_t(i * 7 - 10000));
    }
    test::WriteWave(dir / "ramp.wav", 8000, 2, samples);
    TAudioPlayer player(MakeAudioSink(Device()));
    EXPECT_EQ(player.PlayWave(dir / "ramp.wav", {&stop}), AudioResult::Played);
    // Exact equality means the samples pass with no conversion or resampling.
    EXPECT_EQ(Played(), samples);
}

TEST_F(AudioFileDeviceTest, TonesAndPausesKeepFrequencyAndLength) {
    const AudioTone tones[] = {{440, 100}, {0, 50}, {1000, 30}, {18, 40}};
    TAudioPlayer player(MakeAudioSink(Device()));
    ASSERT_EQ(player.PlayTones(tones, {&stop}), AudioResult::Played);
    const std::vector<std::int16_t> samples = Played();
    constexpr unsigned rate = TAudioPlayer::kToneSampleRate;
    // 100 + 50 + 30 + 40 = 220 ms; the offsets below fit a 44100 Hz rate: 4410, 2205, 1323 and
    // 1764 samples.
    ASSERT_EQ(samples.size(), rate * 220 / 1000);
    EXPECT_NEAR(test::ToneFrequency(samples, 0, 4410, rate), 440.0, 2.0);
    // The 0 Hz pause is exactly 2205 zero samples.
    EXPECT_EQ(std::count(samples.begin() + 4410, samples.begin() + 6615, 0), 2205);
    EXPECT_NEAR(test::ToneFrequency(samples, 6615, 7938, rate), 1000.0, 5.0);
    // Too low for a speaker: as long as asked, but silent.
    EXPECT_EQ(std::count(samples.begin() + 7938, samples.end(), 0), 1764);
}

TEST_F(AudioFileDeviceTest, WhatIsNoSoundFilePlaysNothing) {
    std::ofstream(dir / "text.wav") << "not a sound at all";
    TAudioPlayer player(MakeAudioSink(Device()));
    EXPECT_EQ(player.PlayWave(dir / "text.wav", {&stop}), AudioResult::Unreadable);
    EXPECT_EQ(player.PlayWave(dir / "missing.wav", {&stop}), AudioResult::Unreadable);
    EXPECT_TRUE(Played().empty());
}

TEST_F(AudioFileDeviceTest, AStopAlreadySetPlaysNothing) {
    // Setting stop before playing must end playback before anything is written.
    stop.Set();
    const AudioTone tones[] = {{440, 100}};
    TAudioPlayer player(MakeAudioSink(Device()));
    EXPECT_EQ(player.PlayTones(tones, {&stop}), AudioResult::Stopped);
    EXPECT_TRUE(Played().empty());
}

TEST(AudioStopTest, StopEndsALongSoundWithinAPeriod) {
    Event first{EventReset::Manual};
    Event second{EventReset::Manual};
    const AudioTone tones[] = {{440, 30000}};
    TAudioPlayer player(MakeSilentAudioSink());
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        second.Set();
    });
    const auto start = std::chrono::steady_clock::now();
    // Setting only the second of the two events is enough to stop the 30 s tone.
    EXPECT_EQ(player.PlayTones(tones, {&first, &second}), AudioResult::Stopped);
    stopper.join();
    EXPECT_LT(msSince(start), 15000) << "the sound lasts 30 s";
}

TEST(AudioNoDeviceTest, AMissingDeviceIsSilentButTakesTheSoundsTime) {
    test::ManualClock clock;
    const ScopedClock scoped(clock);
    Event stop{EventReset::Manual};
    const AudioTone tones[] = {{440, 300}, {0, 200}};
    // The name matches no device, yet PlayTones still reports Played.
    TAudioPlayer player(MakeAudioSink("quarn_no_such_device"));
    const std::uint64_t before = clock.NowMs();
    EXPECT_EQ(player.PlayTones(tones, {&stop}), AudioResult::Played);
    // The manual clock moves by the sounds' full 300 + 200 = 500 ms even though nothing is heard.
    EXPECT_NEAR(double(clock.NowMs() - before), 500.0, 2.0);
}

} // namespace
} // namespace quarn
