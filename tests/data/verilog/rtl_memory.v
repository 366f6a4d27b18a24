// A ROM filled by an initial block and a small RAM written on the clock:
// Yosys makes logic of the one and flip-flops of the other.
module memories(input clk, input we, input [1:0] addr, input [3:0] data,
                output [3:0] rom_out, output [3:0] ram_out);
  reg [3:0] rom [0:3];
  reg [3:0] ram [0:3];
  initial begin
    rom[0] = 4'h3; rom[1] = 4'h5; rom[2] = 4'ha; rom[3] = 4'hc;
  end
  always @(posedge clk) if (we) ram[addr] <= data;
  assign rom_out = rom[addr];
  assign ram_out = ram[addr];
endmodule
