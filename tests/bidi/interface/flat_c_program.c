/* A C host application of the flat interface: opens the printer at the
 * address given, reads and writes a few settings and releases every result.
 * Exits 0 when all went as expected. */
#include <stdio.h>
#include <string.h>

#include "qvbidi.h"

/* Prints which step failed, with the code and the text (empty when the text pointer is null). It
   returns ok unchanged so main can fold each result into ok with &=. */
static int check(int ok, const char* what, const qvbidi_error_tag* error) {
  if (!ok) fprintf(stderr, "%s failed: %d %s\n", what, (int)error->code, error->what ? error->what : "");
  return ok;
}

int main(int argc, char** argv) {
  /* The error record starts with code 0 and no text. */
  qvbidi_error_tag error = {0, NULL};
  qvbidi_printer_tag* printer;
  char* text;
  qvbidi_bytes_tag bytes;
  qvbidi_eeprom_block_list_tag list;
  int ok = 1;

  /* A wrong argument count exits with 2, which keeps it apart from exit code 1 for a failed check. */
  if (argc != 2) return 2;
  printer = qvbidi_open_network_printer(argv[1], &error);
  if (!check(printer != NULL, "open", &error)) return 1;

  /* A printer opened by network address reports connection interface 2. */
  ok &= check(qvbidi_get_connection_interface(printer, &error) == 2, "interface", &error);
  qvbidi_update_hostname(printer, "c-host", &error);
  /* The record is not reset between calls, so this check relies on a successful call writing code
     0 into it. */
  ok &= check(error.code == 0, "update_hostname", &error);
  text = qvbidi_fetch_hostname(printer, &error);
  /* The fetched host name must be the one just written. The string must then be freed whether or
     not it matched. */
  ok &= check(text != NULL && strcmp(text, "c-host") == 0, "fetch_hostname", &error);
  qvbidi_free_string(text);
  text = qvbidi_fetch_identifiers(printer, &error);
  /* The identifiers text is expected to be a JSON object, so only its first character is checked. */
  ok &= check(text != NULL && text[0] == '{', "fetch_identifiers", &error);
  qvbidi_free_string(text);
  bytes = qvbidi_fetch_ink_versions_raw(printer, &error);
  ok &= check(bytes.data != NULL, "fetch_ink_versions_raw", &error);
  qvbidi_free_bytes(bytes.data);
  list = qvbidi_list_eeprom_blocks(printer, &error);
  ok &= check(list.items != NULL && list.count > 0, "list_eeprom_blocks", &error);
  qvbidi_free_eeprom_block_info(list.items);
  qvbidi_update_hostname(printer, NULL, &error);
  /* A null name is refused with code 1000 and the text "name". */
  ok &= check(error.code == 1000 && strcmp(error.what, "name") == 0, "null name refused", &error);
  qvbidi_close_printer(printer);
  return ok ? 0 : 1;
}
