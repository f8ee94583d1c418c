#pragma once
// The calling thread's label-1 stack (a StackAllocator), bound by TLSAllocator::AttachThread and
// read directly by the manager's label-1 fast path.
extern constinit thread_local void* t_MemoryThreadTempStack;
