// Placeholder until the interpreter lands: every byte is shown as it is.
#include "artview/ansi/ansi_terminal.h"
#include "pcservices/text_console.h"

void AnsiReset() {}
void AnsiFeed(uint8_t ch) { PutChar(ch); }
