// The recording fake lives with the helpers of every layer's tests.
#pragma once

#include "support/fake_window.h"
