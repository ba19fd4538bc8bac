// Marks a message of telka's own for translation; the old program's fixed texts never go through it.
#pragma once

#define _(text) (text)
#define N_(text) (text)
