#pragma once

// Takes from the user's locale what the program needs of it, before the
// toolkit starts: the encoding of file names, of the command line and of the
// text the locale's default encoding stands for (LC_CTYPE), and the language
// of the toolkit's own dialogs, such as the file chooser (LC_MESSAGES).
// Numbers, collation and the rest stay "C": the engine reads and writes
// nothing through them. The window's own texts are fixed whatever the locale.
void useUserLocale();
