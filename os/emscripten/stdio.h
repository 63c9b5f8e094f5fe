/* <stdio.h> for the browser build: emscripten's, and Linux's renameat2, which its libc lacks
   (os/emscripten/renameat2.cpp). Only the web build puts this folder on its include path. */
#pragma once

#include_next <stdio.h>

#ifndef RENAME_NOREPLACE
#define RENAME_NOREPLACE (1 << 0)
#ifdef __cplusplus
extern "C" {
#endif
int renameat2(int olddirfd, const char* oldpath, int newdirfd, const char* newpath,
              unsigned int flags);
#ifdef __cplusplus
}
#endif
#endif
