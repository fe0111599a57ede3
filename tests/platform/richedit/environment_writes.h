#pragma once

// How many calls to change the process environment this process has made
// since it started, from any thread (setenv, unsetenv, putenv, clearenv).
int environmentWrites();
