// SPDX-License-Identifier: ISC
// The program's kernels: the chosen set's, fixed for the run. The tests
// link a choice of their own instead, which they can change.
#include "census/kernels/kernels.h"

#include "census/kernels/kernel_choice.h"

namespace {

const Kernels &IN_USE = *chosen_set().kernels;

} // namespace

const Kernels &kernels()
{
	return IN_USE;
}
