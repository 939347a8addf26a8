#pragma once

// Gives the open file `to` every extended attribute of the open file `from`,
// as raw values: the access ACL, security labels, user attributes and, for
// root, trusted ones. Both lie on one file system, so the values mean the same
// there. False when one of them could not be read or set; `to` may then hold
// some of them.
bool copyExtendedAttributes(int from, int to);
