// The error-diffusion halftoners the dispatcher reaches: the variable-weight
// and equal-weight families and the BH13 halftoners with halftone files.
#pragma once

#include "pipeline/halftone/error_diffusion_equal.h"
#include "pipeline/halftone/error_diffusion_variable.h"
#include "pipeline/halftone/halftone_file_diffusion.h"
