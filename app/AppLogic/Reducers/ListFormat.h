#pragma once

// How the lines of a list file are read.
enum class ListFormat {
    tokens, // one entry of at least two characters per line
    places, // one stored place per line
};
