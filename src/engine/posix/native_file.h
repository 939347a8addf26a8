#pragma once

#include "file_descriptor.h"

// How an open file is held here.
using NativeFile = FileDescriptor;
