#pragma once

#include "editor/PageHost.h"

// The flags the editor's file chooser opens with: a file to open, or a file to
// save that asks before it replaces one that exists.
int getFileDialogFlags (const PageHost::FileDialog& dialog);
