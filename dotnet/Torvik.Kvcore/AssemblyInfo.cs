using System.Reflection;
using System.Runtime.CompilerServices;

[assembly: AssemblyTitle("Torvik.Kvcore")]
[assembly: AssemblyDescription("The Kvcore camera driver from .NET: discovery, camera sessions and image correction")]
[assembly: AssemblyCompany("Torvik")]
[assembly: AssemblyProduct("Torvik Camera Kit")]
[assembly: InternalsVisibleTo("KvcoreTests")]
