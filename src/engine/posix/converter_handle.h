#pragma once

#include <iconv.h>

// What a Converter owns here: one iconv descriptor.
using ConverterHandle = iconv_t;
