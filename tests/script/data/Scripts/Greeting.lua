#!/usr/bin/env lua
-- A script read from disk through the engine's backslash path.
Greeting = "hello from " .. (self and "an object" or "nobody")

function Answer(a, b)
    return a + b, Greeting
end
