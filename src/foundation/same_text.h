#pragma once

// SameText lives in text_case.h; this header stays only for the units that still include it.
#include "foundation/text_case.h"
