{ open
