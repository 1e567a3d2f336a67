// A host of a few lines: opens the simulated wall through Tessmoor, loads a
// bin image written by the image writer and switches the wall to a demo mode,
// all on virtual time (the switch alone waits 110 s).
using System;
using System.Runtime.InteropServices;
using CabinetModeNamespace;

const int Mode = 3;
// By default beside the program, in its build output, not in the caller's folder.
string image = args.Length > 0 ? args[0] : System.IO.Path.Combine(AppContext.BaseDirectory, "demo.bin");

SimulatedWall.UseVirtualTime();
if (!SimulatedWall.SaveExampleImage(image))
{
    Console.Error.WriteLine($"could not write {image}");
    return 1;
}

var wall = new Tessmoor();
IntPtr path = Marshal.StringToHGlobalAnsi(image);
bool opened, loaded, switched;
unsafe
{
    opened = wall.OpenCabinetConnection();
    loaded = opened && wall.ReadBinFile(false, (sbyte*)path);
    switched = loaded && wall.DemoMode(Mode, false, (sbyte*)path);
}
Marshal.FreeHGlobal(path);

Console.WriteLine($"open the wall: {opened}");
Console.WriteLine($"load {image}: {loaded}");
Console.WriteLine($"switch to demo mode {Mode}: {switched}, after {SimulatedWall.VirtualSeconds():F2} s of virtual time");
return switched ? 0 : 1;

// The simulated wall's clock and the image writer, through their C entries.
static class SimulatedWall
{
    public static void UseVirtualTime() => wall_use_virtual_time(1);

    public static double VirtualSeconds() => wall_virtual_elapsed() / 1000.0;

    // The image writer's example: version V1.0, three gamma sets, ten modes.
    public static bool SaveExampleImage(string path)
    {
        wall_image_begin("V1.0", 3, 10, 16);
        return wall_image_save(path) == 1;
    }

    [DllImport("wallcontrol")] private static extern void wall_use_virtual_time(int on);
    [DllImport("wallcontrol")] private static extern long wall_virtual_elapsed();
    [DllImport("wallcontrol")] private static extern void wall_image_begin([MarshalAs(UnmanagedType.LPStr)] string version, int gammaSets, int modes, int writesPerMode);
    [DllImport("wallcontrol")] private static extern int wall_image_save([MarshalAs(UnmanagedType.LPStr)] string path);
}
