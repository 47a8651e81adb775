// Only carries the benchmarks' precompiled header.
