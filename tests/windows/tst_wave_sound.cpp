// The sounds: what the system's sound service is asked, and how long an image plays.
#include "MemoryWaveSound.h"
#include "RecordingApi.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using namespace veltrano::win32;
using veltrano::win32::fakes::Recorder;
using Calls = std::vector<std::string>;

namespace {

void PutLittle(std::string &bytes, std::uint32_t value, int size)
{
    for (int i = 0; i < size; ++i)
        bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// A PCM WAVE image of the given length: 8 kHz, 8 bits, mono (8000 bytes a second), with an
// extra chunk before the data, as many files have.
std::string WaveImage(std::uint32_t ms)
{
    const std::uint32_t dataBytes = ms * 8;
    std::string fmt = "fmt ";
    PutLittle(fmt, 16, 4);
    PutLittle(fmt, 1, 2);    // PCM
    PutLittle(fmt, 1, 2);    // mono
    PutLittle(fmt, 8000, 4); // samples a second
    PutLittle(fmt, 8000, 4); // bytes a second
    PutLittle(fmt, 1, 2);    // block
    PutLittle(fmt, 8, 2);    // bits
    std::string list = "LIST";
    PutLittle(list, 3, 4);
    list += "abc";
    list += '\0'; // padding to an even size
    std::string data = "data";
    PutLittle(data, dataBytes, 4);
    data += std::string(dataBytes, '\x80');
    std::string image = "RIFF";
    PutLittle(image, static_cast<std::uint32_t>(4 + fmt.size() + list.size() + data.size()), 4);
    return image + "WAVE" + fmt + list + data;
}

TEST(WaveSound, DurationComesFromTheHeader)
{
    EXPECT_EQ(MemoryWaveSound::Duration(WaveImage(1500)), std::chrono::milliseconds(1500));
    EXPECT_EQ(MemoryWaveSound::Duration(WaveImage(0)), std::chrono::milliseconds(0));
    EXPECT_EQ(MemoryWaveSound::Duration("not a wave at all"), std::chrono::milliseconds(0));
    // Cut short: only what is there counts (56 bytes of headers, then half the data).
    EXPECT_EQ(MemoryWaveSound::Duration(WaveImage(1000).substr(0, 56 + 4000)), std::chrono::milliseconds(500));
}

TEST(WaveSound, PlaysFromMemoryAsynchronouslyAndStops)
{
    Recorder recorder;
    MemoryWaveSound alarm(recorder.api(), WaveImage(60'000));
    alarm.play(true);
    EXPECT_TRUE(alarm.isPlaying());
    alarm.stop();
    EXPECT_FALSE(alarm.isPlaying());

    MemoryWaveSound reminder(recorder.api(), WaveImage(60'000));
    reminder.play(false);
    EXPECT_TRUE(reminder.isPlaying());
    // SND_ASYNC | SND_NODEFAULT | SND_MEMORY, with SND_LOOP for the alarm; stopping is a
    // call without a sound.
    EXPECT_EQ(recorder.calls(),
              (Calls{"sndPlaySoundW(image, 0xF)", "sndPlaySoundW(null, 0x0)", "sndPlaySoundW(image, 0x7)"}));
}

TEST(WaveSound, ASoundPlaysOnlyUntilItsEndOrTheNextSound)
{
    Recorder recorder;
    MemoryWaveSound alarm(recorder.api(), WaveImage(60'000));
    MemoryWaveSound blip(recorder.api(), WaveImage(0));
    alarm.play(true);
    blip.play(false);
    // The service plays one sound: the alarm was cut, and the empty blip is over at once.
    EXPECT_FALSE(alarm.isPlaying());
    EXPECT_FALSE(blip.isPlaying());
}

TEST(WaveSound, AnEmptyImagePlaysNothing)
{
    Recorder recorder;
    MemoryWaveSound silent(recorder.api(), std::string());
    silent.play(true);
    EXPECT_FALSE(silent.isPlaying());
    EXPECT_TRUE(recorder.calls().empty());
}

TEST(WaveSound, ThePlayingImageIsStoppedBeforeItIsFreed)
{
    Recorder recorder;
    {
        MemoryWaveSound other(recorder.api(), WaveImage(100));
        {
            MemoryWaveSound alarm(recorder.api(), WaveImage(60'000));
            alarm.play(true);
        }
        // Not playing: its end stops nothing.
    }
    EXPECT_EQ(recorder.calls(), (Calls{"sndPlaySoundW(image, 0xF)", "sndPlaySoundW(null, 0x0)"}));
}

TEST(WaveSound, ARefusedImageIsNotPlaying)
{
    Recorder recorder;
    recorder.failing() = {"sndPlaySoundW"};
    MemoryWaveSound sound(recorder.api(), WaveImage(60'000));
    sound.play(true);
    EXPECT_FALSE(sound.isPlaying());
}

} // namespace
