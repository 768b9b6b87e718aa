#pragma once
// The URL opener the runner registers with the engine: the update download
// address ("Preuzmi") opens in the default browser.

// Opens a UTF-8 http or https address; nonzero when the shell reports success.
int openUrlInBrowser(void* user_data, const char* url);
