#pragma once
// The rank of this instance among the instances of the program running for this user: 0 for
// the first, 1 for a second one started meanwhile, and so on. A second window opens offset
// from the first rather than exactly over it.
//
// Each rank is a lock file held for the life of the process (flock), so a rank is free again
// as soon as its process ends, crashed or not. The files live in the user's cache folder.
#include <QString>

namespace rv::platform {

// The lowest free rank, claimed for the life of the process; the same rank on every call.
// 0 when no lock file can be made (a rank is only a nicety).
int instanceSlot();

// For tests: claims the lowest free rank in 'folder' and keeps it while the returned
// descriptor is open (-1 when none could be claimed; 'slot' is then 0).
int claimInstanceSlot(const QString &folder, int *slot);

} // namespace rv::platform
