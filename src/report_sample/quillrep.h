#pragma once
// Quillrep: a stand-alone shared library whose one exported function shows a
// sample report preview. It makes its own application object when the host
// has none; nothing thrown inside ever reaches the host.
#include <stdint.h>

#if defined(QUILLREP_BUILD)
#define QUILLREP_EXPORT __attribute__((visibility("default")))
#else
#define QUILLREP_EXPORT
#endif

#ifdef __cplusplus
extern "C" {
#endif

// Shows the sample dialog modally. Returns -1 (true) when it ended with OK,
// 0 (false) otherwise, and 0 after a failure (shown in a message box).
QUILLREP_EXPORT int32_t ShowForm(void);

#ifdef __cplusplus
}
#endif
