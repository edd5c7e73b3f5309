/*
 * Runs whole collections through RunCollection on a FakePlatform, which stands in for the disk and
 * the terminal, and checks the exit status, the reports and the scripts left behind.
 * FillCollection builds the shared tree and kReports holds the messages a full run over it must
 * give; the tests then vary switches, jobs, terminal and interruption. Converted scripts are
 * compared with what OneFileScript gets from RunLyraskein, so the two forms cannot drift apart
 * unnoticed. FindSongs, IsSongName and CollectionStatus are also called directly.
 */
#include "cli/collection_run.h"
#include "cli/run_control.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/collection_report.h"
#include "cli/song_finder.h"
#include "event_line.h"
#include "fake_platform.h"
#include "midi_bytes.h"
#include "reading_helpers.h"

namespace lyraskein {
namespace {

const std::string kLyric = std::string(kKindLyric);
const std::string kSong = event_lines::EventLine("00001:01:000", kLyric, "ab");
const std::string kMidiSong =
    midi_bytes::Song({midi_bytes::Lyric(0, "la") + midi_bytes::Lyric(480, "lu")});
const std::string kDamaged = event_lines::EventLine("0000x:01:000", kLyric, "ab");

// The script the one-file form writes for `song` with `switches`.
std::string OneFileScript(const std::string& song, std::vector<std::string> switches = {}) {
  // A platform of its own keeps this conversion apart from the collection under test: neither its
  // files nor its error text can mix with the ones being checked.
  FakePlatform platform;
  platform.files["song.mid"] = song;
  std::vector<std::string> args{"song.mid", "song.wrd"};
  args.insert(args.end(), switches.begin(), switches.end());
  EXPECT_EQ(RunLyraskein(args, platform), 0) << platform.err;
  return platform.files["song.wrd"];
}

// A collection with every case a run meets: nested folders, a link back up
// (a loop), a second path to the same folder, names in any case, blanks and
// Japanese, a file that is no song by its name, a damaged song, one without
// words, a script that is there, a read-only folder, and two songs that
// would share a script.
void FillCollection(FakePlatform& platform) {
  platform.folders = {"music", "music/a", "music/a/b", "music/c d", "music/locked"};
  // Nine of these files are songs by name; notes.txt holds a good song but has the wrong
  // extension. A full run converts four (one.kar, two.MID, 三.rmi, same.kar), keeps kept.kar, finds
  // no words in empty.kar and damage in damaged.mid, and cannot write two (locked/song.kar and
  // same.mid). The totals expected below all follow from this, so a file added here changes them.
  platform.files = {{"music/a/one.kar", kSong},       {"music/a/b/two.MID", kMidiSong},
                    {"music/c d/三.rmi", kMidiSong},  {"music/c d/notes.txt", kSong},
                    {"music/damaged.mid", kDamaged},  {"music/empty.kar", ""},
                    {"music/kept.kar", kSong},        {"music/kept.wrd", "old"},
                    {"music/locked/song.kar", kSong}, {"music/same.kar", kSong},
                    {"music/same.mid", kMidiSong}};
  // Each link's path comes first, then the folder it leads to.
  platform.links = {{"music/a/b/up", "music"}, {"again", "music/a"}};
  platform.readOnlyFolders = {"music/locked"};
}

// The songs a user must do something about; the kept one is only counted.
const std::string kReports =
    "lyraskein: music/damaged.mid:1: invalid number: \"0000x\" is an invalid integer\n"
    "lyraskein: music/empty.kar: nothing to convert: no lyric, text or time-signature event\n"
    "lyraskein: music/locked/song.kar: music/locked/song.wrd: cannot create the script: "
    "Permission denied\n"
    "lyraskein: music/same.mid: music/same.wrd: cannot create the script: it is the script of "
    "music/same.kar\n";

TEST(FindSongs, SearchesFoldersInNameOrderAndTakesEachFileOnce) {
  FakePlatform platform;
  FillCollection(platform);
  // The folder that cannot be read costs only its own song, 三.rmi: it becomes one entry in
  // problems and the search goes on.
  platform.unreadableFolders = {"music/c d"};
  const FoundSongs found =
      FindSongs({"music/kept.kar", "music", "again", "music/a/one.kar"}, platform, platform);
  // Arguments keep their order, so kept.kar leads although the search of music would reach it
  // later, and it is not listed again there. The last two arguments add nothing, since again leads
  // to music/a, which has been searched, and one.kar has been found.
  EXPECT_EQ(found.songs,
            (std::vector<std::string>{
                "music/kept.kar", "music/a/b/two.MID", "music/a/one.kar", "music/damaged.mid",
                "music/empty.kar", "music/locked/song.kar", "music/same.kar", "music/same.mid"}));
  EXPECT_EQ(found.problems,
            (std::vector<std::string>{"music/c d: cannot read the folder: Permission denied"}));
}

TEST(IsSongName, TakesTheThreeExtensionsInAnyCase) {
  for (const char* name : {"a.mid", "a.MID", "b.Kar", "c.rmi", "d.x.RMI", "日本.kar"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(IsSongName(name));
  }
  // A bare ".mid" is refused: the extension needs a name before it.
  for (const char* name : {"a.wrd", "a.midi", "mid", ".mid", "a.mid.txt", "a.ka"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(IsSongName(name));
  }
}

TEST(RunCollection, ConvertsAsTheOneFileFormAndReportsTheSameForAnyJobs) {
  // One job and three must give the very same text, so the order of the reports may not depend on
  // which song is finished first.
  for (const unsigned jobs : {1u, 3u}) {
    SCOPED_TRACE(jobs);
    FakePlatform platform;
    FillCollection(platform);
    const int status = RunCollection(
        {"--all", "music", "again", "--jobs", std::to_string(jobs), "/nohyphen"}, platform);
    // The one damaged song decides the status, although four others were converted.
    EXPECT_EQ(status, 217);
    EXPECT_EQ(platform.out, "");
    EXPECT_EQ(platform.err, kReports +
                                "lyraskein: 9 songs: 4 converted, 1 kept, 1 without words, "
                                "1 damaged, 2 not written\n");
    const std::string midiScript = OneFileScript(kMidiSong, {"/nohyphen"});
    const std::string eventListScript = OneFileScript(kSong, {"/nohyphen"});
    EXPECT_EQ(platform.files["music/a/one.wrd"], eventListScript);
    EXPECT_EQ(platform.files["music/a/b/two.wrd"], midiScript);
    EXPECT_EQ(platform.files["music/c d/三.wrd"], midiScript);
    // Both same.kar and same.mid map to this script. The first in name order gets it, and the
    // other is reported instead of overwriting it.
    EXPECT_EQ(platform.files["music/same.wrd"], eventListScript);
    EXPECT_EQ(platform.files["music/kept.wrd"], "old");
    // Asked with count, because the index operator would itself add an empty entry for a script
    // that is not there.
    EXPECT_EQ(platform.files.count("music/c d/notes.wrd"), 0u);
    EXPECT_EQ(platform.files.count("music/locked/song.wrd"), 0u);
    // Every script went to the disk in a shared flush before it took its name.
    EXPECT_EQ(platform.flushedTogether, 4);
    EXPECT_TRUE(platform.interruptsCaught);
  }
}

TEST(RunCollection, NamesTheKeptSongsOnlyWithVerbose) {
  FakePlatform platform;
  FillCollection(platform);
  // A kept song is no failure, so the status stays 0. The count is 2 because notes.txt is passed
  // over without a word.
  EXPECT_EQ(RunCollection({"--all", "music/kept.kar", "music/c d", "--verbose"}, platform), 0);
  EXPECT_EQ(platform.err,
            "lyraskein: music/kept.kar: kept: its script music/kept.wrd is there already (--force "
            "replaces it)\n"
            "lyraskein: 2 songs: 1 converted, 1 kept, 0 without words, 0 damaged, 0 not written\n");
  EXPECT_EQ(platform.files["music/kept.wrd"], "old");
}

TEST(RunCollection, ForceReplacesTheScriptsThatAreThere) {
  FakePlatform platform;
  FillCollection(platform);
  EXPECT_EQ(RunCollection({"--all", "--force", "music/kept.kar", "music/c d"}, platform), 0);
  // The content is compared, not just the count: the "old" text must have given way to a real
  // conversion of kept.kar.
  EXPECT_EQ(platform.files["music/kept.wrd"], OneFileScript(kSong));
  EXPECT_EQ(platform.err,
            "lyraskein: 2 songs: 2 converted, 0 kept, 0 without words, 0 damaged, 0 not written\n");
}

TEST(RunCollection, TheStatusIsTheWorstOfItsSongs) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    int status;
  } cases[] = {
      {"converted and kept", {"music/c d", "music/kept.kar"}, 0},
      {"without words", {"music/c d", "music/empty.kar"}, 1},
      {"not written", {"music/locked"}, 1},
      {"damaged beats the others", {"music/empty.kar", "music/damaged.mid", "music/locked"}, 217},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakePlatform platform;
    FillCollection(platform);
    std::vector<std::string> args{"--all"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    EXPECT_EQ(RunCollection(args, platform), c.status) << platform.err;
  }
  // Three conversions and no failed song would give 0 by the tally alone; the true passed beside
  // it is what lifts the status to 217.
  Tally unreadFolder;
  unreadFolder.converted = 3;
  EXPECT_EQ(CollectionStatus(unreadFolder, true), 217);
}

TEST(RunCollection, AnInterruptStopsBeforeTheNextSongAndKeepsWhatIsWritten) {
  FakePlatform platform;
  FillCollection(platform);
  // With a single job the songs are taken strictly in order, so it is certain which two are
  // written before the run stops: two.MID and one.kar. With more jobs the set could vary.
  platform.interruptAtRead = 2;
  EXPECT_EQ(RunCollection({"--all", "--jobs", "1", "music"}, platform), 130);
  EXPECT_EQ(platform.files["music/a/b/two.wrd"], OneFileScript(kMidiSong));
  EXPECT_EQ(platform.files["music/a/one.wrd"], OneFileScript(kSong));
  EXPECT_EQ(platform.files.count("music/c d/三.wrd"), 0u);
  // The counts still add up to the nine songs: 2 converted, 1 kept, 1 not written and 5 not
  // started. The kept song and the clash over same.wrd are counted although the run never got as
  // far as their turn.
  EXPECT_EQ(platform.err,
            "lyraskein: music/same.mid: music/same.wrd: cannot create the script: it is the script "
            "of music/same.kar\n"
            "lyraskein: 9 songs: 2 converted, 1 kept, 0 without words, 0 damaged, 1 not written, "
            "5 not started (interrupted)\n");
}

TEST(RunCollection, DrawsTheProgressBarOnlyOnATerminal) {
  FakePlatform platform;
  FillCollection(platform);
  platform.terminal = true;
  RunCollection({"--all", "music"}, platform);
  // The last state, then the line cleared for the reports.
  const std::string last = "\r[####################] 9/9, 4 failed  music/";
  const std::string cleared = "\r" + std::string(59, ' ') + "\r";
  EXPECT_NE(platform.err.find(last), std::string::npos) << platform.err;
  EXPECT_TRUE(platform.err.ends_with(cleared + kReports +
                                     "lyraskein: 9 songs: 4 converted, 1 kept, 1 without words, "
                                     "1 damaged, 2 not written\n"))
      << platform.err;

  FakePlatform pipe;
  FillCollection(pipe);
  RunCollection({"--all", "music"}, pipe);
  // A carriage return is what the bar uses to draw over itself, so its absence shows that nothing
  // was drawn into a pipe or file.
  EXPECT_EQ(pipe.err.find('\r'), std::string::npos);
}

TEST(RunCollection, ABadCommandLineShowsUsageAndSaysWhy) {
  // A valued switch is quoted in its joined form even when its value came as a separate argument:
  // --jobs 3 is reported as "--jobs=3". When the value is missing at the end of the line, the
  // report quotes an empty text.
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"--all"}, "lyraskein: --all: no song or folder given; see lyraskein --help\n"},
      {{"--all", "absent"}, "lyraskein: absent: no such file or folder; see lyraskein --help\n"},
      {{"--all", "music", "--jobs", "0"},
       "lyraskein: \"0\": not a count of jobs for --jobs (1 or more); see lyraskein --help\n"},
      {{"--all", "music", "--jobs"},
       "lyraskein: \"\": not a count of jobs for --jobs (1 or more); see lyraskein --help\n"},
      {{"--all", "music", "--jobs=x"},
       "lyraskein: \"x\": not a count of jobs for --jobs (1 or more); see lyraskein --help\n"},
      // The one-file form's own reports.
      {{"--all", "music", "--karoke"},
       "lyraskein: \"--karoke\": not a switch (did you mean --karaoke?); see lyraskein --help\n"},
      {{"--all", "--trak", "music"},
       "lyraskein: \"--trak\": not a switch (did you mean --track?); see lyraskein --help\n"},
      {{"--all", "music", "--track", "0"},
       "lyraskein: --track: a track number from 1 must follow it, not \"0\"; see lyraskein "
       "--help\n"},
      {{"--all", "music", "--force", "--force"},
       "lyraskein: \"--force\": given twice (each switch at most once); see lyraskein --help\n"},
      {{"--all", "music", "--jobs=2", "--jobs", "3"},
       "lyraskein: \"--jobs=3\": given twice (each switch at most once); see lyraskein --help\n"},
      {{"--all", "music", "--info"},
       "lyraskein: --info is a form of its own (lyraskein --info SONG); see lyraskein --help\n"},
  };
  for (const auto& [args, why] : cases) {
    SCOPED_TRACE(testing::PrintToString(args));
    FakePlatform platform;
    FillCollection(platform);
    EXPECT_EQ(RunCollection(args, platform), 1);
    if (why.ends_with('\n')) {
      EXPECT_EQ(platform.err, why);
    } else {
      EXPECT_TRUE(platform.err.starts_with(why)) << platform.err;
    }
    // The usage goes to the standard output and the reason to the error output, so each is checked
    // on its own stream.
    EXPECT_TRUE(platform.out.starts_with("\x8Eg\x97p")) << platform.out;  // the usage lines
    // A song that would convert without trouble has no script, so the command line was refused
    // before any work began.
    EXPECT_EQ(platform.files.count("music/a/one.wrd"), 0u);
  }
}

}  // namespace
}  // namespace lyraskein
