// What the fuzzing targets share: the input served as the show's embedded resources,
// and the check that stops a run when a property of the readers fails.
#pragma once

#include <cstddef>
#include <cstdint>

// From now on platform_resource hands out these bytes for every resource id.
void serve_as_resource(const uint8_t* data, size_t size);
// From now on platform_resource hands out these bytes for resource id alone.
void serve_as_resource(int id, const uint8_t* data, size_t size);

// Aborts with what when holds is false, so libFuzzer keeps the input as a crash and
// the replay test fails on it.
void require(bool holds, const char* what);

// The entry point every target defines; libFuzzer or the replay driver calls it.
// It returns 0, or -1 for an input outside the target's domain (libFuzzer then
// keeps it out of the corpus).
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
