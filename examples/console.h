/* What the examples share: the library's messages and progress on the console. */
#ifndef EXAMPLES_CONSOLE_H
#define EXAMPLES_CONSOLE_H

#include <kodeon/kodeon.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

/* Sends the library's messages and a progress bar to stderr through two callbacks, and turns the
   final result into an exit status. Programs call ReportToConsole before their first library call
   and ExitStatus last. */
static int32_t PrintMessage(KoWindow window, const koMsgInfo* message) {
  (void)window;
  for (int32_t i = 0; i < message->nPieces; ++i) fputs(message->pPieces[i].pText, stderr);
  fputc('\n', stderr);
  return 0;
}

static int32_t DrawProgress(const koStatInfo* status) {
  static const char bar[] = "##################################################";
  /* A Range of 0 counts as 0%. Position 1 of 3 gives 33, drawn as 16 marks padded to 50 columns. */
  const int percent = status->Range != 0 ? (int)(100.0 * status->Position / status->Range) : 0;
  fprintf(stderr, "\r[%-50.*s] %3d%%%s", percent / 2, bar, percent, status->State == KO_STAT_END ? "\n" : "");
  return 0; /* anything else would cancel */
}

static void ReportToConsole(void) {
  KoRegisterMsgCbFunc(NULL, NULL, PrintMessage);
  /* The bar redraws its line with carriage returns, which would clutter a redirected log. */
  if (isatty(STDERR_FILENO)) KoRegisterStatCbFunc(NULL, NULL, DrawProgress);
}

static int ExitStatus(KoResult result) {
  if (result != KO_OK) fprintf(stderr, "Failed with result %u (see kodeon/core.h)\n", (unsigned)result);
  return result == KO_OK ? EXIT_SUCCESS : EXIT_FAILURE;
}

#endif
