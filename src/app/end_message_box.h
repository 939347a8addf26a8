#pragma once

class wxMessageDialog;

// Ends a shown message box as its OK button does. The system runs the box,
// not the toolkit's own modal loop, so EndModal() does not reach it.
void endMessageBox(wxMessageDialog& box);
