#pragma once

#if defined(QUILLREP_BUILD)
#define QUILLREP_EXPORT __attribute__((visibility("default")))
#else
#define QUILLREP_EXPORT
#endif

extern "C" {
// Shows the sample report preview modally.
QUILLREP_EXPORT void ShowForm();
}
