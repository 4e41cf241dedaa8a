// The media control commands: what each one does to the sequencer behind
// them, and that anything else is ignored.
#include "media/mci.h"

#include <gtest/gtest.h>

#include <set>

namespace korv::test {
namespace {

// Writes down what the commands asked of it; refuses the files it is told to.
class RecordingDevice : public MidiDevice {
  public:
    bool Open(const std::string& path) override {
        calls.push_back("open " + path);
        return !refused.count(path);
    }
    void Play(int64_t fromMs, const MusicCue& cue) override {
        calls.push_back("play " + std::to_string(fromMs) +
                        (cue.atNs ? " at " + std::to_string(*cue.atNs) : ""));
    }
    void Stop() override { calls.push_back("stop"); }
    void Close() override { calls.push_back("close"); }

    std::vector<std::string> calls;
    std::set<std::string> refused;
};

using Calls = std::vector<std::string>;

struct Session {
    RecordingDevice device;
    MediaControl mci{device};
    // Sends the commands and returns the calls the last one made.
    Calls Run(std::initializer_list<const char*> commands, MciResult* last = nullptr) {
        MciResult r = MciResult::Done;
        for (const char* c : commands) {
            device.calls.clear();
            r = mci.Send(c);
        }
        if (last) *last = r;
        return device.calls;
    }
};

TEST(MediaControl, TheGamesFourCommands) {
    Session s;
    EXPECT_EQ(s.Run({"open \"/g/data/a b.mid\" type sequencer alias midifile"}),
              (Calls{"open /g/data/a b.mid"}));
    EXPECT_EQ(s.mci.openName(), "midifile");
    EXPECT_EQ(s.mci.openFile(), "/g/data/a b.mid");
    EXPECT_EQ(s.Run({"play midifile from 0"}), (Calls{"play 0"}));
    EXPECT_EQ(s.Run({"stop midifile "}), (Calls{"stop"})) << "the trailing blank is harmless";
    EXPECT_EQ(s.Run({"close midifile"}), (Calls{"stop", "close"}));
    EXPECT_EQ(s.mci.openName(), "");
}

// The moment a stage's music belongs to travels with the play command to the
// sequencer, which starts the music from it; a plain command has none.
TEST(MediaControl, APlayCommandCarriesItsCue) {
    const MusicCue cue{123456789};
    const struct {
        const char* command;
        Calls calls;
    } cases[] = {
        {"play midifile from 0", {"play 0 at 123456789"}},
        {"play midifile", {"play -1 at 123456789"}},
        {"stop midifile", {"stop"}},
        {"close midifile", {"stop", "close"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        Session s;
        s.mci.Send("open x.mid alias midifile");
        s.device.calls.clear();
        s.mci.Send(c.command, cue);
        EXPECT_EQ(s.device.calls, c.calls);
    }
}

TEST(MediaControl, StopAndCloseWithNothingOpenAreHarmless) {
    Session s;
    MciResult r;
    EXPECT_EQ(s.Run({"stop midifile "}, &r), Calls{});
    EXPECT_EQ(r, MciResult::NoSuchDevice);
    EXPECT_EQ(s.Run({"close midifile"}, &r), Calls{});
    EXPECT_EQ(r, MciResult::NoSuchDevice);
}

TEST(MediaControl, ANewOpenStopsAndClosesWhatIsOpenUnderAnyName) {
    Session s;
    s.Run({"open \"one.mid\" type sequencer alias midifile", "play midifile from 0"});
    EXPECT_EQ(s.Run({"open \"two.mid\" type sequencer alias midifile"}),
              (Calls{"stop", "close", "open two.mid"}));
    EXPECT_EQ(s.Run({"open three.mid alias other"}), (Calls{"stop", "close", "open three.mid"}));
    EXPECT_EQ(s.mci.openName(), "other");
    EXPECT_EQ(s.Run({"play midifile from 0"}), Calls{}) << "the old name is gone";
}

TEST(MediaControl, AFileThatCannotBeOpenedLeavesNothingOpen) {
    Session s;
    s.device.refused.insert("bad.mid");
    MciResult r;
    s.Run({"open \"bad.mid\" type sequencer alias midifile"}, &r);
    EXPECT_EQ(r, MciResult::CannotOpen);
    EXPECT_EQ(s.mci.openName(), "");
    EXPECT_EQ(s.Run({"play midifile from 0"}, &r), Calls{});
    EXPECT_EQ(r, MciResult::NoSuchDevice);
}

TEST(MediaControl, WordsInAnyCaseAndSpacing) {
    const struct {
        const char* command;
        Calls calls;
    } cases[] = {
        {"PLAY MidiFile FROM 0", {"play 0"}},
        {"  play\tmidifile   from  250  ", {"play 250"}},
        {"play midifile", {"play -1"}},  // goes on where it stopped
        {"play midifile from 0 notify", {"play 0"}},
        {"Stop MIDIFILE", {"stop"}},
        {"close all", {"stop", "close"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        Session s;
        s.Run({"open x.mid type sequencer alias midifile"});
        EXPECT_EQ(s.Run({c.command}), c.calls);
    }
}

TEST(MediaControl, OpenForms) {
    const struct {
        const char* command;
        const char* name;  // empty: not opened
    } cases[] = {
        {"open \"a.mid\" type sequencer alias midifile", "midifile"},
        {"OPEN \"a.mid\" ALIAS tune TYPE Sequencer", "tune"},
        {"open a.MID", "a.MID"},  // no alias: the file names the device
        {"open song.rmi alias s", "s"},
        {"open \"a.wav\" type waveaudio alias w", ""},  // not a sequencer
        {"open \"a.wav\" alias w", ""},                 // no type, and not a MIDI file name
        {"open \"a.mid\" type sequencer alias", ""},    // a keyword without its value
        {"open \"a.mid\" type sequencer alias m shareable", ""},  // an unknown keyword
        {"open \"a.mid type sequencer alias m", ""},              // an unclosed quote
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        Session s;
        s.Run({c.command});
        EXPECT_EQ(s.mci.openName(), c.name);
        EXPECT_EQ(s.device.calls.empty(), std::string(c.name).empty());
    }
}

TEST(MediaControl, CommandsNotUnderstoodAreIgnored) {
    for (const char* command :
         {"", "   ", "play", "pause midifile", "seek midifile to start", "status midifile mode",
          "play midifile from -5", "play midifile from x", "play midifile to 100",
          "stop midifile now", "set midifile time format ms", "stop all"}) {
        SCOPED_TRACE(command);
        Session s;
        s.Run({"open x.mid type sequencer alias midifile"});
        MciResult r;
        EXPECT_EQ(s.Run({command}, &r), Calls{});
        EXPECT_EQ(r, MciResult::NotUnderstood);
        EXPECT_EQ(s.mci.openName(), "midifile");
    }
}

}  // namespace
}  // namespace korv::test
