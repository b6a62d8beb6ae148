/* A plain C host without Qt: loads the library, calls ShowForm and prints
 * its result. The library makes its own application object. */
#include <dlfcn.h>
#include <stdint.h>
#include <stdio.h>

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: quillrep_c_host LIBRARY\n");
    return 2;
  }
  void* handle = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    fprintf(stderr, "%s\n", dlerror());
    return 2;
  }
  int32_t (*showForm)(void) = (int32_t(*)(void))dlsym(handle, "ShowForm");
  if (!showForm) {
    fprintf(stderr, "no ShowForm\n");
    return 2;
  }
  /* Twice: the application object the first call made is gone, and the
   * second makes its own again. */
  for (int i = 0; i < 2; ++i) {
    int32_t result = showForm();
    printf("ShowForm returned %d\n", (int)result);
    fflush(stdout);
  }
  return 0;
}
