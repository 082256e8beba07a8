// Carrier of the shared precompiled Qt header.
