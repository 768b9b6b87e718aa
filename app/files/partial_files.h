#pragma once
// The partial files ("<name>.part") this console has open, recorded in the
// application's data folder, so that one left behind when the process ended
// (a write to a hung disk still stuck at exit, a crash) is removed at the
// next start. Each run keeps its own record ("<run>.rec"), guarded by a lock
// file ("<run>.lock") held while it lives: a start sweeps only the records
// of runs that have ended, never those of a console still running, and
// removes only paths it finds in them that end in ".part" and are plain
// files, so a user's own file is never touched.
//
// The record is a journal: "+<path>" when a partial file is made, "-<path>"
// when it is renamed or removed; it is rewritten with only the open ones
// when it has grown well past them. Safe to call from any thread.
#include <QString>

namespace partialFiles {

// Starts this run's record in `folder` (made if missing) and removes, on a
// thread of its own (a hung disk must not hold the start), the partial files
// of records left by runs that have ended. Until it is called, nothing is
// recorded (tests, tools).
void start(const QString& folder);
// `folder` of the application's data, where a console records its partial files.
QString defaultFolder();

// A partial file was made at `path` / is gone (renamed to its final name or removed).
void opened(const QString& path);
void closed(const QString& path);

// Tests: this run ends as a process would (its lock goes, its record stays),
// so that `start` can be called again as the next run.
void endRunForTesting();
// Tests: waits until the sweep started by `start` is over.
void waitForSweepForTesting();

}  // namespace partialFiles
