// Keeps the support library non-empty when it has no sources of its own.
