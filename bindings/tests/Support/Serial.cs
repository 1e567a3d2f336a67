using Xunit;

// The simulated wall, the clock and the engine's journal are one per process:
// the tests run one at a time.
[assembly: CollectionBehavior(DisableTestParallelization = true)]
