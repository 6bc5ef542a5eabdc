#pragma once

#include <string>
#include <vector>

// One signing at a time in a folder. The protocol over a run's folder locks, the locks this
// process holds and what a run says about them are here; the system's lock of one folder is
// frame/platform/lock.hpp's.
namespace frame {

// Takes the exclusive locks of these folders (paths as given) for the rest of the run, a
// folder locked before staying locked; a folder that is not there has none. Folders are known
// by identity, and a run waits for a lock only while it holds none that comes after it in the
// one order of identities: when one is busy, the run lets go of all and takes them again in
// that order, so that no two runs wait for each other in a circle. Once they are taken, a
// folder whose path names another folder now (renamed away and made anew meanwhile) is let go
// and all are taken again with the new one. Before a run first waits it says so, and it names
// once each folder it cannot lock; the run goes on without that lock. Returns whether it let
// go of locks it held before the call: what it did under them may have been undone meanwhile.
bool lock_folders(const std::vector<std::string>& folders);

}  // namespace frame
