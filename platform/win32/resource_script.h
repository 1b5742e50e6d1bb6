// What the resource scripts (.rc) take from the system: the constants of
// dialog templates, controls, version blocks and manifests. The resource
// compiler defines RC_INVOKED, so the headers give it only those.
#pragma once

#include <windows.h>
#include <commctrl.h>
