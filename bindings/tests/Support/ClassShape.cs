using System;
using System.Linq;
using System.Reflection;
using System.Runtime.InteropServices;
using Xunit;

namespace WallTests
{
    // What a managed binding class must look like to a host: a plain public
    // class over System.Object with one private pointer field, one public
    // parameterless constructor and exactly the listed methods in declaration
    // order; and how its platform-invoke declarations cross.
    internal static class ClassShape
    {
        private const BindingFlags Declared =
            BindingFlags.DeclaredOnly | BindingFlags.Public | BindingFlags.NonPublic | BindingFlags.Instance | BindingFlags.Static;

        public static void AssertBindingClass(Type type, string fieldName, string[] methods)
        {
            Assert.True(type.IsPublic && type.IsClass, type + " is a public class");
            Assert.False(type.IsSealed, type + " is not sealed");
            Assert.False(type.IsAbstract, type + " is not abstract");
            Assert.Equal(typeof(object), type.BaseType);
            Assert.Empty(type.GetInterfaces());
            Assert.Empty(type.GetNestedTypes(Declared));

            FieldInfo field = Assert.Single(type.GetFields(Declared));
            Assert.Equal(fieldName, field.Name);
            Assert.True(field.IsPrivate && !field.IsStatic, field.Name + " is a private instance field");
            Assert.Equal(typeof(void*), field.FieldType);

            Assert.Empty(type.GetProperties(Declared));
            Assert.Empty(type.GetEvents(Declared));
            Assert.DoesNotContain(type.GetMembers(Declared), IsStatic);

            ConstructorInfo constructor = Assert.Single(type.GetConstructors(Declared));
            Assert.True(constructor.IsPublic, "the constructor is public");
            Assert.Empty(constructor.GetParameters());

            // No finalizer, no Dispose, no helpers: the public methods are all there is.
            MethodInfo[] declared = type.GetMethods(Declared).OrderBy(m => m.MetadataToken).ToArray();
            Assert.All(declared, m => Assert.True(m.IsPublic && !m.IsVirtual, m.Name + " is a public non-virtual method"));
            Assert.Equal(methods, declared.Select(Signature).ToArray());
        }

        // Every platform-invoke entry uses the C calling convention and passes
        // Booleans as one byte in both directions; every entry resolves.
        public static void AssertNativeMethods(Type type)
        {
            Assert.False(type.IsPublic, type + " is internal");
            Assert.True(type.IsAbstract && type.IsSealed, type + " is a static class");
            MethodInfo[] entries = type.GetMethods(Declared);
            Assert.NotEmpty(entries);
            foreach (MethodInfo entry in entries)
            {
                DllImportAttribute? import = entry.GetCustomAttribute<DllImportAttribute>();
                Assert.True(import != null, entry.Name + " is a platform-invoke entry");
                Assert.Equal(CallingConvention.Cdecl, import!.CallingConvention);
                foreach (ParameterInfo parameter in entry.GetParameters().Append(entry.ReturnParameter))
                {
                    if (parameter.ParameterType == typeof(bool))
                    {
                        Assert.True(parameter.GetCustomAttribute<MarshalAsAttribute>()?.Value == UnmanagedType.U1,
                                    entry.Name + ": a Boolean crosses as one byte");
                    }
                }
                Marshal.Prelink(entry);
            }
        }

        // "Boolean DemoMode(Int32 nMode, Boolean isPixel25, SByte* str)"
        private static string Signature(MethodInfo method)
        {
            string parameters = string.Join(", ", method.GetParameters().Select(p => p.ParameterType.Name + " " + p.Name));
            return method.ReturnType.Name + " " + method.Name + "(" + parameters + ")";
        }

        private static bool IsStatic(MemberInfo member)
        {
            return member switch
            {
                FieldInfo f => f.IsStatic,
                MethodBase m => m.IsStatic,
                PropertyInfo p => p.GetAccessors(true).Any(a => a.IsStatic),
                EventInfo e => e.AddMethod?.IsStatic ?? false,
                _ => false,
            };
        }
    }
}
